// trust_test_ca add|remove CA.der: puts the test CA into, or takes it out of, the
// trusted roots of the Wine prefix the program runs in (the local machine's ROOT
// store, kept in that prefix's registry). Never run outside a test's own prefix.
#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "remove") != 0)) {
    std::fprintf(stderr, "usage: trust_test_ca add|remove CA.der\n");
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (der.empty()) {
    std::fprintf(stderr, "trust_test_ca: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::unique_ptr<void, StoreCloser> root(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT"));
  if (root == nullptr) return Fail("CertOpenStore(ROOT)");
  if (std::strcmp(argv[1], "add") == 0) {
    if (!CertAddEncodedCertificateToStore(root.get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      return Fail("CertAddEncodedCertificateToStore");
    }
    return 0;
  }
  const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> wanted(
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  if (wanted == nullptr) return Fail("CertCreateCertificateContext");
  const CERT_CONTEXT* found = CertFindCertificateInStore(root.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                         wanted.get(), nullptr);
  if (found == nullptr) return 0;  // not there: nothing to take out
  // CertDeleteCertificateFromStore frees the context it is given, whatever it returns.
  if (!CertDeleteCertificateFromStore(found)) return Fail("CertDeleteCertificateFromStore");
  return 0;
}
