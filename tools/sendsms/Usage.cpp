/*
 * Assembles the help from literals and two values looked up at run time, the library's file name
 * and the current directory, and returns the short reminder as a constant. Nothing is printed
 * here: main passes the help to WriteOut and the reminder to WriteError. The options themselves
 * are recognised in main, so a new option or exit status has to be changed in both places.
 */
#include "sendsms/Usage.h"

#include "sendsms/Host.h"

namespace sendsms {

// main uses this after an unknown option, and alone when the arguments left are not exactly two;
// both cases end with status 2. For "sendsms --foo" the user sees "sendsms: unknown option --foo"
// and then this line. The line break is part of the text, so callers add none.
std::u16string UsageText() {
  return u"usage: sendsms NUMBER MESSAGE | --preview NUMBER MESSAGE | --check | --version   (sendsms --help "
         u"explains)\n";
}

// Shown only when --help or -h is the sole argument, and then with exit status 0. The text
// restates rules that are decided elsewhere, such as the exit statuses 0 to 3 in main, so it has
// to follow when they change.
std::u16string HelpText() {
  // This has to be a string object: the compiler merges adjacent literals first, so the chain
  // below begins as literal + library, and two plain character pointers could not be added.
  const std::u16string library(LibraryFileName());
  // CurrentDirectory is asked on each call, so the help names the folder where Mivora.ini would be
  // looked for at this moment, which is the first thing to check when the library does not find
  // it.
  return u"usage: sendsms NUMBER MESSAGE\n"
         u"       sendsms --preview NUMBER MESSAGE\n"
         u"       sendsms --check\n"
         u"       sendsms --version\n"
         u"       sendsms --selftest\n"
         u"       sendsms --help\n"
         u"\n"
         u"Sends one SMS through " +
         library +
         u", loaded from the folder of this program, and\n"
         u"prints the library's outcome text: the gateway's message id when the message was\n"
         u"accepted, else the reason in Portuguese (for example \"Número do celular inválido.\").\n"
         u"\n"
         u"  NUMBER   the destination mobile number, exactly 10 characters: area code and\n"
         u"           number, e.g. 1199998888\n"
         u"  MESSAGE  the text, at most 160 characters once blanks at both ends are removed;\n"
         u"           quote it so that it is one argument\n"
         u"  --       ends the options, for a NUMBER that starts with \"-\"\n"
         u"  --preview  sends nothing: prints the request SendSMS would send now for\n"
         u"           NUMBER and MESSAGE, built by the library's own code from Mivora.ini\n"
         u"           (the password shown as ***), and the values the gateway reads:\n"
         u"           accents dropped, other characters outside ASCII as \"?\". Exit\n"
         u"           status 0, or 1 with the text SendSMS would answer instead\n"
         u"  --check  sends no SMS: shows the library and its version, the working\n"
         u"           directory, the keys of Mivora.ini (never the password; a key the\n"
         u"           library does not read is shown as a possible misspelling), the\n"
         u"           gateway and timeouts in use and where each comes from, and tries\n"
         u"           name resolution and a TCP connection to the gateway, and for\n"
         u"           https:// the TLS handshake and the gateway's certificate, then one\n"
         u"           request without a query or the account (GET /api/Mivora/), whose\n"
         u"           reply it shows. The account (LOGIN, SENHA) is checked only by a\n"
         u"           real send. Exit status 0 when all is ready, 1 otherwise, with one\n"
         u"           line per problem\n"
         u"  --version  the version of sendsms and of the library\n"
         u"  --selftest  sends no SMS: starts a gateway simulator inside sendsms on\n"
         u"           127.0.0.1, calls the library beside sendsms through every scenario\n"
         u"           from a temporary folder of its own, and prints one row per\n"
         u"           scenario (expected, got, milliseconds), the system and the\n"
         u"           library's version; the same goes to mivora-selftest-32bit.txt or\n"
         u"           -64bit.txt in the current folder (else the temporary folder), to\n"
         u"           send to the library's developers. HTTPS is tried only as far as\n"
         u"           the system's TLS meeting a plain-HTTP port. Exit status 0 when\n"
         u"           every row passed, 1 otherwise\n"
         u"\n"
         u"The library reads the gateway account from Mivora.ini in the current working\n"
         u"directory, not from the folder of this program or of the library. The working\n"
         u"directory now is " +
         CurrentDirectory() +
         u"\n"
         u"A Mivora.ini holds:\n"
         u"\n"
         u"  [GERAL]\n"
         u"  TIPO=TALVIREN\n"
         u"  [LOGIN]\n"
         u"  LOGIN=your gateway user name\n"
         u"  SENHA=your gateway password\n"
         u"  FROM=the sender name shown to the recipient\n"
         u"  ; optional: another gateway, other waits in milliseconds\n"
         u"  [CONEXAO]\n"
         u"  ; host:port, host, http://host[:port] or https://host[:port]\n"
         u"  SERVIDOR=api.talviren.com.br:80\n"
         u"  TIMEOUT_CONEXAO=15000\n"
         u"  TIMEOUT_RESPOSTA=30000\n"
         u"\n"
         u"A comment goes on a line of its own: \"; text\" after a value is part of it.\n"
         u"\n"
         u"Exit status: 0 sent, 1 not sent (the text says why) or not ready, 2 usage error,\n"
         u"3 the library could not be loaded.\n";
}

}  // namespace sendsms
