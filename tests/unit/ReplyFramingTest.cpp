// Framing a reply can get wrong, byte-order marks and the charsets of the system's
// converter, on bytes alone: every case is fed whole, in 7-byte pieces and one byte
// at a time, and must give the same text or the same failure.
#include <gtest/gtest.h>

#include "fixtures/BytesSource.h"
#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "text/Charsets.h"

using namespace http;

namespace {

// Turns both endings into one comparable string. Only Failure is caught, so any other exception
// reaches the test framework and fails the test.
std::string Outcome(ByteSource& source) {
  try {
    return text::EncodeUtf8(ReadReply(source));
  } catch (const Failure& failure) {
    return "failure: " + text::EncodeUtf8(failure.message());
  }
}

// Small pieces put read boundaries inside line ends, chunk sizes and byte-order marks, where a
// parser that looks only at its current buffer would go wrong. The check is non-fatal, so all
// three sizes run and the trace names the one that differs.
void ExpectReply(const std::string& bytes, const std::string& expected) {
  for (const std::size_t piece : {bytes.size(), std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    BytesSource source(bytes, piece);
    EXPECT_EQ(Outcome(source), expected);
  }
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string expected;
};

// Goes on after a failing case, so one run shows every row that is wrong.
void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReply(c.bytes, c.expected);
  }
}

// The head is still open here: a case adds its fields and then the empty line that ends it.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
// Ends the head already, so a case continues directly with its first chunk-size line. It is built
// from kOk and must stay below it, as constants of one file are initialized in order.
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
const std::string kBadData = "failure: Invalid chunk data.";
const std::string kConflict = "failure: Conflicting Content-Length.";

}  // namespace

// After exactly as many bytes as the size says, a line end must follow. With size 3 and data
// 123456 the parser finds "4" there and fails, instead of searching for the next line end and
// silently losing 456. Even a single blank is refused, while LF alone will do.
TEST(ReadReplyFraming, ChunkDataMustEndWithALineBreak) {
  ExpectAll({
      {"data longer than its size", kChunked + "3\r\n123456\r\n0\r\n\r\n", kBadData},
      {"no line end, next size glued on", kChunked + "5\r\n12345XX0\r\n\r\n", kBadData},
      {"a blank after the data", kChunked + "2\r\nab \r\n0\r\n\r\n", kBadData},
      {"LF alone ends the data", kChunked + "3\r\n123\n0\r\n\r\n", "123"},
      {"second chunk too long", kChunked + "1\r\na\r\n1\r\nbc\r\n0\r\n\r\n", kBadData},
      {"a failure by status still says its status",
       "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", "failure: HTTP/1.1 500 Oops"},
  });
}

// Values from repeated fields and from comma lists form one set, with blanks and tabs around them
// ignored and empty fields left out. Any two that differ are a conflict, whichever comes first.
// "5x" alone would mean reading to the close, but beside a 5 it conflicts. Under chunked the
// lengths aren't compared, and a failing status is reported ahead of the conflict.
TEST(ReadReplyFraming, ContentLengthFieldsMustAgree) {
  ExpectAll({
      {"3 then 5", kOk + "Content-Length: 3\r\nContent-Length: 5\r\n\r\n12345", kConflict},
      {"5 then 3", kOk + "Content-Length: 5\r\nContent-Length: 3\r\n\r\n12345", kConflict},
      {"list of different values", kOk + "Content-Length: 5, 3\r\n\r\n12345", kConflict},
      {"a number and a non-number", kOk + "Content-Length: 5\r\nContent-Length: 5x\r\n\r\n12345", kConflict},
      {"equal fields are one length", kOk + "Content-Length: 5\r\ncontent-length: 5\r\n\r\n1234567", "12345"},
      {"a list of equal values", kOk + "Content-Length: 5, 5\r\n\r\n1234567", "12345"},
      {"lists and fields together", kOk + "Content-Length: 5,5 ,\t5\r\nContent-Length: 5\r\n\r\n1234567", "12345"},
      {"an empty field says nothing", kOk + "Content-Length:\r\nContent-Length: 3\r\n\r\n12345", "123"},
      {"chunked decides, lengths unused",
       kOk + "Content-Length: 1\r\nContent-Length: 9\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab"},
      {"a failure by status still says its status",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nno", "failure: HTTP/1.1 404 Not Found"},
  });
}

// Finding chunked anywhere in the joined list, in any letter case and at any position, selects
// chunk framing. Other codings are passed over without decoding, so the bytes of a gzip row come
// out as sent. With no chunked at all the body runs to the close, and "5\r\n12" stays as it is.
TEST(ReadReplyFraming, TransferEncodingFieldsAreOneList) {
  // One chunk of five bytes, the closing chunk of size 0, and the empty line that ends the
  // trailers.
  const std::string kFive = "5\r\n12345\r\n0\r\n\r\n";
  ExpectAll({
      {"gzip, then chunked", kOk + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + kFive, "12345"},
      {"chunked, then gzip", kOk + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n" + kFive, "12345"},
      {"over a Content-Length",
       kOk + "Transfer-Encoding: gzip\r\nContent-Length: 3\r\nTRANSFER-ENCODING: Chunked\r\n\r\n" + kFive, "12345"},
      {"no chunked in any field", kOk + "Transfer-Encoding: gzip\r\nTransfer-Encoding: br\r\n\r\n5\r\n12", "5\r\n12"},
  });
}

// Skipping applies before each status line, so also between an interim reply and the final one.
// Bytes after the empty lines count as a status line only once their line end arrives: "12345"
// followed by the close is a closed connection, but with CR LF it is a failure that quotes 12345.
TEST(ReadReplyFraming, EmptyLinesBeforeAStatusLineAreSkipped) {
  const std::string tooMany = "failure: Max header count exceeded.";
  ExpectAll({
      {"one CR LF", "\r\n" + kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"LF, CR LF", "\n\r\n" + kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"after an interim reply", "HTTP/1.1 100 Continue\r\n\r\n\r\n\r\n" + kOk + "Content-Length: 5\r\n\r\n12345",
       "12345"},
      {"before a failure by status", "\r\nHTTP/1.1 404 Not Found\r\n\r\n", "failure: HTTP/1.1 404 Not Found"},
      {"nothing but empty lines", "\r\n\r\n", "failure: Connection Closed Gracefully."},
      {"then bytes without a line end", "\r\n\r\n12345", "failure: Connection Closed Gracefully."},
      {"then a line that is no status line", "\r\n\r\n12345\r\n\r\n", "failure: 12345"},
      // Each empty line is a head line: 99 and the status line are the limit of 100.
      {"99 empty lines", Repeat("\r\n", kMaxHeaderLines - 1) + kOk + "\r\n12345", "12345"},
      {"100 empty lines", Repeat("\r\n", kMaxHeaderLines) + kOk + "\r\n12345", tooMany},
      {"endless empty lines", Repeat("\r\n", 100000), tooMany},
  });
}

// Marks are dropped in two forms: the bytes EF BB BF whatever the charset, and the character
// U+FEFF that decoding yields, which GB18030 writes as 84 31 95 33. Repeated marks all go, but
// only from the very start: one after a blank or a digit is text. An incomplete mark, EF BB, is
// ordinary invalid UTF-8 and gives two U+FFFD here.
TEST(ReadReplyFraming, EveryByteOrderMarkAtTheStartIsDropped) {
  // The length includes the marks, so EF BB BF followed by "-8" announces 5. An empty charset
  // leaves out the Content-Type field altogether.
  const auto body = [](std::string_view charset, std::string_view bytes) {
    std::string head = kOk;
    if (!charset.empty()) head += "Content-Type: text/plain; charset=" + std::string(charset) + "\r\n";
    return head + "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + std::string(bytes);
  };
  // Some literals are split after a mark because a hex escape takes every hex digit that follows:
  // "\xBF12345" would be read as a single escape.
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

// Several names may lead to one decoder, as koi8-r and csKOI8R do, but only registered names
// count: windows-1251 gives Cyrillic, while cp1251 falls back to one Latin character per byte.
// Undefined input costs only itself: in the last euc-kr row C7 D1 gives 한, FF gives U+FFFD, and
// the "1" after it is still read.
TEST(ReadReplyFraming, CharsetsOfTheSystemsConverter) {
  const struct {
    // Goes into the header as written, including the quotes around Shift_JIS, which the parser has
    // to strip.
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
    // The announced size is that of the encoded bytes: Привет is 6 in koi8-r, though the expected
    // UTF-8 text takes 12.
    ExpectReply(kOk + "Content-Type: text/plain; charset=" + c.charset +
                    "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body,
                c.expected);
  }
}
