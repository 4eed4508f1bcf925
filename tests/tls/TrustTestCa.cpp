// trust_test_ca add|remove CA.der...: puts the test roots into, or takes them out of,
// the trusted roots of the Wine prefix the program runs in (the local machine's ROOT
// store, kept in that prefix's registry). Never run outside a test's own prefix.
#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
struct CertificateFreer {
  void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};

int Fail(const char* what) {
  std::fprintf(stderr, "trust_test_ca: %s failed (error 0x%08lx)\n", what, GetLastError());
  return 1;
}

// Adds or removes one root, given in DER.
int Change(bool add, const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (der.empty()) {
    std::fprintf(stderr, "trust_test_ca: cannot read %s\n", path);
    return 1;
  }
  const std::unique_ptr<void, StoreCloser> root(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT"));
  if (root == nullptr) return Fail("CertOpenStore(ROOT)");
  if (add) {
    if (!CertAddEncodedCertificateToStore(root.get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      return Fail("CertAddEncodedCertificateToStore");
    }
    return 0;
  }
  const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> wanted(
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  if (wanted == nullptr) return Fail("CertCreateCertificateContext");
  BYTE hash[20];
  DWORD hashSize = sizeof hash;
  if (!CertGetCertificateContextProperty(wanted.get(), CERT_SHA1_HASH_PROP_ID, hash, &hashSize)) {
    return Fail("CertGetCertificateContextProperty");
  }
  CRYPT_HASH_BLOB thumbprint{hashSize, hash};
  // CertDeleteCertificateFromStore frees the context it is given, whatever it returns.
  if (const CERT_CONTEXT* found =
          CertFindCertificateInStore(root.get(), X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &thumbprint, nullptr)) {
    CertDeleteCertificateFromStore(found);
  }
  // Wine's ROOT store forgets the certificate only for the process that deletes it: its
  // registry entry, named by the SHA-1 thumbprint, goes as well (where Windows keeps it too).
  wchar_t key[128] = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
  wchar_t* digit = key + wcslen(key);
  for (DWORD i = 0; i < hashSize; ++i) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    *digit++ = kHex[hash[i] >> 4];
    *digit++ = kHex[hash[i] & 15];
  }
  *digit = L'\0';
  const LONG deleted = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
    SetLastError(static_cast<DWORD>(deleted));
    return Fail("RegDeleteKeyW");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "remove") != 0)) {
    std::fprintf(stderr, "usage: trust_test_ca add|remove CA.der...\n");
    return 2;
  }
  const bool add = std::strcmp(argv[1], "add") == 0;
  int status = 0;
  for (int i = 2; i < argc; ++i) status |= Change(add, argv[i]);
  return status;
}
