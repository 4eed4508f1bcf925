// The text of a reply body by its charset, on bytes alone: Content-Type's charset,
// byte-order marks and the charsets of the system's converter. Every case is fed
// whole, in 7-byte pieces and one byte at a time (reply_tests::ExpectReply).
#include <gtest/gtest.h>

#include <string>

#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using reply_tests::ExpectAll;
using reply_tests::ExpectReply;
using reply_tests::kChunked;
using reply_tests::kOk;

// A body is read as UTF-8 only when a charset parameter says so; the bytes C3 A9 give é with
// charset=utf-8 but Ã© with no charset or with utf8, which lacks the hyphen. Byte 80 tells the
// single-byte readings apart: latin1 keeps it as U+0080 (C2 80 in the expected text), while
// US-ASCII and windows-1252 give €. The 1D row guards case-insensitive matching: 1D differs from
// "=" (3D) only in bit 20, the bit that separates ASCII letter cases, so folding every byte
// blindly would accept it.
TEST(ReadReply, CharsetOfContentType) {
  const struct {
    std::string contentType;
    std::string body;
    // The decoded text as UTF-8, so U+0080 is written C2 80 and U+FFFD is EF BF BD.
    std::string expected;
  } cases[] = {
      {"text/plain; charset=UTF-8", "\xC3\xA9\xF0\x9F\x98\x80", "é😀"},
      {"text/plain; charset=\"utf-8\"", "\xC3\xA9", "é"},
      {"text/plain;CHARSET = utf-8 ;format=flowed", "\xC3\xA9", "é"},
      {"text/plain; charset=utf-8", "\xFF", "\xEF\xBF\xBD"},  // invalid UTF-8: U+FFFD
      {"text/plain; charset=utf-8", "\xEF\xBB\xBFid", "id"},  // the byte-order mark is not the reply's
      {"text/plain", "\xC3\xA9", "Ã©"},
      {"text/plain; charset=utf8", "\xC3\xA9", "Ã©"},
      {"text/plain; charset=latin1", "\xE9\x80", "é\xC2\x80"},
      {"text/plain; charset=ISO_8859-1:1987", "\xE9", "é"},
      {"text/plain; charset=windows-1252", "\x80\x9F", "€Ÿ"},
      {"text/plain; charset=US-ASCII", "\x80", "€"},
      {"text/plain; charset=ANSI_X3.4-1968", "\x80", "€"},
      {"text/plain; charset=koi8-r", "\xE9", "И"},  // by the system's converter
      {"text/plain; charset=x-unknown", "\xE9", "é"},
      {"charset=utf-8", "\xC3\xA9", "Ã©"},  // no parameter without a media type before it
      {"text/plain; format=flowed;\t CharSet=utf-8 ", "\xC3\xA9", "é"},
      {"text/plain; charset\x1Dutf-8", "\xC3\xA9", "Ã©"},  // one byte short of "charset=" in another case
      {"text/plain; charse=utf-8; charset", "\xC3\xA9", "Ã©"},
      {"text/plain; charsets=utf-8", "\xC3\xA9", "Ã©"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    // The length counts bytes before decoding: the é row sends 2, although one character comes
    // out.
    ExpectReply(kOk + "Content-Type: " + c.contentType + "\r\nContent-Length: " + std::to_string(c.body.size()) +
                    "\r\n\r\n" + c.body,
                c.expected);
  }
  // Read as UTF-8, a lone E9 would be invalid and give U+FFFD, so é shows the single-byte default.
  ExpectReply(kOk + "Content-Length: 1\r\n\r\n\xE9", "é");  // no Content-Type at all
}

// Marks go in a run from the very start of the body, both as raw UTF-8 bytes, whatever the
// charset, and as U+FEFF after decoding. In GB18030 that character is 84 31 95 33, so EF BB BF
// followed by two of these and "-8" leaves "-8". The first other character, even a blank, ends the
// run.
TEST(ReadReplyFraming, EveryByteOrderMarkAtTheStartIsDropped) {
  // An empty charset leaves out the whole Content-Type line. A literal passed as bytes ends at its
  // first NUL, so a body holding one needs an explicit length.
  const auto body = [](std::string_view charset, std::string_view bytes) {
    std::string head = kOk;
    if (!charset.empty()) head += "Content-Type: text/plain; charset=" + std::string(charset) + "\r\n";
    return head + "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + std::string(bytes);
  };
  // Literals are split where a hex digit follows an escape, since \xBF12345 would be read as one
  // escape. An incomplete mark is kept as invalid input: EF BB gives two U+FFFD, one per byte.
  ExpectAll({
      {"UTF-8", body("utf-8", "\xEF\xBB\xBF-8"), "-8"},
      {"no charset: the UTF-8 mark all the same", body("", "\xEF\xBB\xBF-8"), "-8"},
      {"windows-1252",
       body("windows-1252",
            "\xEF\xBB\xBF"
            "12345"),
       "12345"},
      {"koi8-r",
       body("koi8-r",
            "\xEF\xBB\xBF"
            "12345"),
       "12345"},
      {"the mark alone", body("utf-8", "\xEF\xBB\xBF"), ""},
      {"two marks", body("utf-8", "\xEF\xBB\xBF\xEF\xBB\xBF-8"), "-8"},
      {"three marks, no charset", body("", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF-8"), "-8"},
      {"only marks", body("iso-8859-1", "\xEF\xBB\xBF\xEF\xBB\xBF"), ""},
      {"marks, then one inside",
       body("utf-8",
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "1\xEF\xBB\xBF"),
       "1\xEF\xBB\xBF"},
      {"UTF-8 marks, then the decoded mark of GB18030",
       body("GB18030",
            "\xEF\xBB\xBF\x84\x31\x95\x33\x84\x31\x95\x33"
            "-8"),
       "-8"},
      {"a mark inside stays",
       body("utf-8",
            "12\xEF\xBB\xBF"
            "3"),
       "12\xEF\xBB\xBF"
       "3"},
      {"blanks before the mark: not at the start", body("utf-8", " \xEF\xBB\xBF-8"), " \xEF\xBB\xBF-8"},
      {"the decoded mark of GB18030",
       body("GB18030",
            "\x84\x31\x95\x33"
            "12345"),
       "12345"},
      {"split over chunks", kChunked + "2\r\n\xEF\xBB\r\n3\r\n\xBF-8\r\n0\r\n\r\n", "-8"},
      {"a part of the mark is no mark",
       body("utf-8",
            "\xEF\xBB"
            "12345"),
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "12345"},
  });
}

// These rows need a system converter that knows each charset. Feeding single bytes splits the
// double-byte characters, so a lead byte has to be held until its partner arrives; a lone 83 at
// the end of a shift_jis body must still come out as U+FFFD.
TEST(ReadReplyFraming, CharsetsOfTheSystemsConverter) {
  const struct {
    // The value as it stands in the header; the quotes around Shift_JIS have to come off before
    // the name is looked up.
    const char* charset;
    std::string body;
    std::string expected;
  } cases[] = {
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"csKOI8R", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"KOI8-U", "\xF5\xCB\xD2\xC1\xA7\xCE\xC1", "Україна"},
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"IBM866", "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {"cp850", "A\x87\xC6o", "Ação"},
      {"windows-1253", "\xC3\xE5\xE9\xDC", "Γειά"},
      {"iso-8859-2",
       "\xA3\xF3"
       "d\xBC",
       "Łódź"},
      {"latin2",
       "\xA3\xF3"
       "d\xBC",
       "Łódź"},
      {"ISO-8859-15", "\xA4", "€"},
      {"\"Shift_JIS\"", "\x83\x65\x83\x58\x83\x67", "テスト"},
      {"EUC-JP", "\xA5\xC6\xA5\xB9\xA5\xC8", "テスト"},
      {"gb2312", "\xD6\xD0\xCE\xC4", "中文"},
      {"GBK", "\xD6\xD0\xCE\xC4", "中文"},
      {"big5", "\xA4\xA4\xA4\xE5", "中文"},
      {"euc-kr", "\xC7\xD1\xB1\xB9", "한국"},
      // Names that are not registered still read as ISO-8859-1.
      {"cp1251", "\xCF\xF0", "Ïð"},
      {"x-user-defined", "\xCF\xF0", "Ïð"},
      // Bytes a charset does not define: one U+FFFD each, the rest read on.
      {"shift_jis", "\x83", "\xEF\xBF\xBD"},
      {"euc-kr",
       "\xC7\xD1\xFF"
       "1",
       "한\xEF\xBF\xBD"
       "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    ExpectReply(kOk + "Content-Type: text/plain; charset=" + c.charset +
                    "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body,
                c.expected);
  }
}
