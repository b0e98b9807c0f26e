/*
 * Tests the block-wise reduction reading and the decoding of its record against scripted printers.
 * The retrieval tests give CollectReductionData, RetrieveReductionData or ProcessReductionReply a
 * first reply and a queue of further replies. They then check the commands sent, the bytes stored
 * and whether the reading counts as complete. The decoder tests build records with bytes placed at
 * fixed offsets and compare the InfoRZ text or the field list against what is expected. Data(n,
 * from) makes each byte depend on its position in the stream, so blocks split anywhere join into
 * the same text as one long Data call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "decoding/reduction_decoder.h"
#include "decoding/reduction_record.h"

namespace talpex {
namespace {

// The printer's side of a block-wise reading: the replies it gives, in order,
// and the commands it was sent.
struct ScriptedPrinter {
  // These are taken front to back, one for each command sent; the first reply of a reading is
  // passed in directly and is never taken from here.
  std::deque<std::string> replies;
  std::vector<std::string> sent;

  // The returned SendFn captures this printer by pointer, so the printer must outlive it. Each
  // command is recorded before a reply is picked, so sent counts the commands even after the
  // script has run out.
  SendFn Send() {
    return [this](std::string_view command) {
      sent.emplace_back(command);
      if (replies.empty()) return std::string();  // no answer
      std::string reply = std::move(replies.front());
      replies.pop_front();
      return reply;
    };
  }
};

std::string Block(std::string_view data) {
  // A six-character head, the data, then one closing character: the shape whose middle
  // CollectReductionData stores, so Block("") carries no data.
  return ".+0000" + std::string(data) + "}";
}

// n bytes of printable data, each telling its place in the stream.
std::string Data(std::size_t n, std::size_t from = 0) {
  std::string data;
  // Letters cycle from A to Z by absolute position i, so Data(249, 2000) equals characters 2000 to
  // 2248 of Data(2249), and consecutive blocks join with no seam.
  for (std::size_t i = from; i < from + n; ++i) data += static_cast<char>('A' + i % 26);
  return data;
}

std::string RecordText(const ReductionRecord& record, std::size_t n) {
  // Copies n bytes, zero bytes included, so a test can see exactly where the received data stops.
  return std::string(record.bytes.data(), n);
}

TEST(ReductionRetrieval, CollectsBlocksOfAnyLengthUntilTheEnd) {
  // A first block of 200 bytes, then blocks of 249 (a full 255-byte reply)
  // and the rest: 2132 bytes in all.
  ScriptedPrinter printer;
  // Blocks of 249 from offset 200 reach 1943 after seven blocks; an eighth block of 189 then makes
  // 2132. With the end reply added, that is nine scripted replies.
  std::size_t at = 200;
  while (at < ReductionRecord::kSize) {
    const std::size_t n = std::min<std::size_t>(249, ReductionRecord::kSize - at);
    printer.replies.push_back(Block(Data(n, at)));
    at += n;
  }
  printer.replies.emplace_back(".]}");
  // Each scripted reply answers one continuation request, so this is also the number of requests
  // expected.
  const std::size_t continuations = printer.replies.size();

  const ReductionRetrieval result = CollectReductionData(Block(Data(200)), printer.Send());
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.received, ReductionRecord::kSize);
  EXPECT_EQ(RecordText(result.record, ReductionRecord::kSize), Data(ReductionRecord::kSize));
  ASSERT_EQ(printer.sent.size(), continuations);
  for (const std::string& command : printer.sent) EXPECT_EQ(command, "\x1b.++}");
}

TEST(ReductionRetrieval, SendsTheCommandFirst) {
  ScriptedPrinter printer;
  printer.replies = {Block("XYZ"), ".]}"};
  const ReductionRetrieval result = RetrieveReductionData("\x1b.59}", printer.Send());
  EXPECT_TRUE(result.complete());
  // The fourth byte stays zero because only three data bytes arrived.
  EXPECT_EQ(RecordText(result.record, 4), std::string("XYZ\0", 4));
  EXPECT_EQ(printer.sent, (std::vector<std::string>{"\x1b.59}", "\x1b.++}"}));
}

TEST(ReductionRetrieval, DropsDataBeyondTheRecordAndReadsOnToTheEnd) {
  ScriptedPrinter printer;
  printer.replies = {Block(Data(249, 2000)), Block("MORE"), ".]}"};
  // The 249-byte block lands at 2000 with only 132 bytes of room. The rest of it, and all of MORE,
  // are dropped but still counted, giving 2253 received.
  const ReductionRetrieval result = CollectReductionData(Block(Data(2000)), printer.Send());
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.received, 2000u + 249u + 4u);
  EXPECT_EQ(RecordText(result.record, ReductionRecord::kSize), Data(ReductionRecord::kSize));
  // One continuation follows each of the three blocks: the reading goes on to .]} even though the
  // record is full.
  EXPECT_EQ(printer.sent.size(), 3u);
}

TEST(ReductionRetrieval, EmptyAndShortBlocksAddNothing) {
  ScriptedPrinter printer;
  // ".+0000}" has an empty data part, and the two replies shorter than seven characters carry
  // none. All three still count as accepted blocks, and each asks for the next one.
  printer.replies = {".+0000}", ".+}", ".+", Block("DE"), ".]}"};
  const ReductionRetrieval result = CollectReductionData(Block("ABC"), printer.Send());
  EXPECT_TRUE(result.complete());
  // Only ABC and DE are stored, back to back; three idle blocks stay far below kIdleBlockLimit.
  EXPECT_EQ(result.received, 5u);
  EXPECT_EQ(RecordText(result.record, 6), std::string("ABCDE\0", 6));
  EXPECT_EQ(printer.sent.size(), 5u);
}

TEST(ReductionRetrieval, AnyOtherReplyEndsTheCollection) {
  struct Case {
    std::vector<std::string> replies;  // to the continuation requests
    std::size_t requests;
    std::string last;
  };
  // Each case starts from Block("A"); requests counts the continuations sent until a reply without
  // the accepted head arrives.
  const Case cases[] = {
      {{Block("B"), Block("C"), Block("D"), ".-0001}"}, 4, ".-0001}"},
      {{".-0001}"}, 1, ".-0001}"},
      {{}, 1, ""},                // no answer
      {{".]}ABC"}, 1, ".]}ABC"},  // not exactly the end reply
  };
  // An empty reply from the exhausted script and a reply with text after .]} both end the loop,
  // and neither equals the end-of-data reply, so nothing is decoded.
  for (const Case& c : cases) {
    ScriptedPrinter printer;
    printer.replies.assign(c.replies.begin(), c.replies.end());
    const ReductionOutcome outcome = ProcessReductionReply(Block("A"), printer.Send());
    EXPECT_EQ(printer.sent.size(), c.requests);
    EXPECT_EQ(outcome.replyText, c.last);
    EXPECT_FALSE(outcome.infoText.has_value());
  }
}

// A printer (or a line) that never ends the reading: the collection stops
// once kIdleBlockLimit blocks have added nothing to the record, tells the
// printer to drop the reading and leaves the last block as the reply shown.
TEST(ReductionRetrieval, AReadingWithoutEndIsStopped) {
  struct Case {
    const char* what;
    std::size_t dataPerBlock;  // every reply to a continuation, for ever
    std::size_t blocks;        // ".+" replies taken, the first included
  };
  // At 120 bytes per block, block 18 stores only 92 bytes at offset 2040, and blocks 19 to 82
  // store none. The limit is therefore reached at block 82: 81 continuations plus the interruption
  // make 82 commands. With empty blocks after the first, block 65 is the 64th idle one.
  const Case cases[] = {
      // 2132 bytes fill the record after 18 blocks of 120; 64 more follow.
      {"blocks past the full record", 120, 18 + kIdleBlockLimit},
      {"empty blocks", 0, 1 + kIdleBlockLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> sent;
    // Every command gets the same block as its answer, the interruption included.
    const SendFn endless = [&](std::string_view command) {
      sent.emplace_back(command);
      // A safety net for the test itself: a real loop without end answers
      // for ever.
      return sent.size() < 100000 ? Block(Data(c.dataPerBlock)) : std::string(".-9999}");
    };
    const ReductionOutcome outcome = ProcessReductionReply(Block(Data(120)), endless);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.size(), c.blocks);  // the continuations, then the interruption
    EXPECT_EQ(sent.back(), "\x1b.41N}");
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i], "\x1b.++}");
    // The block that triggered the stop becomes the reply shown, not the interruption's answer.
    EXPECT_EQ(outcome.replyText, Block(Data(c.dataPerBlock)));
    EXPECT_FALSE(outcome.infoText.has_value());
    ASSERT_TRUE(outcome.message.has_value());
    // The message must name the stop and give the block count, 82 or 65 here.
    EXPECT_NE(outcome.message->find("interrompida"), std::string::npos) << *outcome.message;
    EXPECT_NE(outcome.message->find(std::to_string(c.blocks) + " blocos"), std::string::npos)
        << *outcome.message;
  }

  // One idle block fewer, and the printer ends the reading: all is well.
  ScriptedPrinter printer;
  // The first block carries A; the 63 empty blocks after it leave idleBlocks at 63, one short of
  // the limit.
  for (std::size_t i = 0; i + 1 < kIdleBlockLimit; ++i) printer.replies.push_back(Block(""));
  printer.replies.emplace_back(".]}");
  const ReductionOutcome outcome = ProcessReductionReply(Block("A"), printer.Send());
  EXPECT_EQ(outcome.replyText, ".]}");
  EXPECT_TRUE(outcome.infoText.has_value());
  EXPECT_FALSE(outcome.message.has_value());
  // The last command is a continuation, which shows that no interruption was sent.
  EXPECT_EQ(printer.sent.back(), "\x1b.++}");
}

TEST(ReductionRetrieval, RefusedCommandSendsNothingMore) {
  ScriptedPrinter printer;
  // A refused first reply never enters the loop, so not even a continuation is sent.
  const ReductionOutcome outcome = ProcessReductionReply(".-0012}", printer.Send());
  EXPECT_TRUE(printer.sent.empty());
  EXPECT_EQ(outcome.replyText, ".-0012}");
  EXPECT_FALSE(outcome.infoText.has_value());
}

// A record from text placed at offsets; the rest stays zero.
ReductionRecord MakeRecord(std::initializer_list<std::pair<std::size_t, std::string_view>> at) {
  // Offsets are 0-based, and callers keep offset plus text length within the 2132-byte record.
  ReductionRecord record;
  for (const auto& [offset, text] : at)
    std::copy(text.begin(), text.end(), record.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return record;
}

// The expected text for the next test's record. The I.M. line and the final-reduction block are
// absent because bytes 140 and 244 are spaces. The totalizer list is empty because entry 2, at
// 407, starts with a zero byte. The Emissão line shows the 11-byte date field with its own
// trailing space, then one more space, then the time.
constexpr std::string_view kFixedPart =
    "Modelo:           VELTO MODELO 2000    \n"
    "FAB:              VT0123456789012345678\n"
    "Tipo:             ECF-IF  \n"
    "ECF:              001\n"
    "Usuário Nº:       01\n"
    "C.N.P.J.:         12345678000190       \n"
    "I.E.:             1234567890           \n"
    "Moeda:            R$   \n"
    "MFD:              MFD000000000000000001\n"
    "GT:               000000001234567890\n"
    "\n"
    "CRZ:              0042\n"
    "COO:              001234\n"
    "Emissão:          14/03/2006  23:59:59\n"
    "Movimento do dia: 14/03/2006 \n"
    "COO inicial:      001200\n"
    "CRO:              0003\n"
    "\n"
    "Venda Líquida ICMS:  000000000000010000\n"
    "Venda Bruta ISSQN:   000000000000020000\n"
    "Venda Líquida ICMS:  000000000000030000\n"
    "Venda Bruta ISSQN:   000000000000040000\n"
    "Venda Líquida Não-Fiscal:    000000000000050000\n"
    "Venda Bruta Diária:  000000000000060000\n"
    "\n"
    "Totalizadores:\n"
    "\n";

TEST(ReductionDecoder, ShowsTheFixedPartInPageOrder) {
  // Offsets are not in page order: GT at 366 is shown right after MFD at 75, and the value at 389
  // closes the sales lines.
  const ReductionRecord record = MakeRecord({
      {21, "VELTO MODELO 2000    "},
      {42, "ECF-IF  "},
      {50, "VT0123456789012345678"},
      {72, "001"},
      {75, "MFD000000000000000001"},
      {96, "01"},
      {98, "12345678000190       "},
      {119, "1234567890           "},
      {140, "                     "},  // no municipal registration
      {161, "R$   "},
      {167, "0042"},
      {171, "14/03/2006 "},
      {182, "23:59:59"},
      {192, "001234"},
      {198, "14/03/2006 "},
      {209, "001200"},
      {215, "0003"},
      {244, "      "},  // no final reduction
      {271, "000000000000010000"},
      {289, "000000000000020000"},
      {307, "000000000000030000"},
      {325, "000000000000040000"},
      {343, "000000000000050000"},
      {366, "000000001234567890"},
      {389, "000000000000060000"},
  });
  // Fields stop at their first zero byte (FAB, the issue time).
  EXPECT_EQ(DecodeReductionRecord(record), kFixedPart);
}

TEST(ReductionDecoder, ConditionalLinesFollowTheirTestBytes) {
  // Any non-space byte at 140 or 244 switches its part on. Here 244 also holds the final block's
  // COO, which is why 001100 appears in it.
  const ReductionRecord withBoth = MakeRecord({
      {140, "IM123"},
      {219, "0041"},
      {223, "13/03/2006"},
      {234, "23:58:00"},
      {244, "001100"},
      {250, "13/03/2006"},
      {261, "001000"},
      {267, "0003"},
  });
  const std::string text = DecodeReductionRecord(withBoth);
  EXPECT_NE(text.find("\nI.M.:        IM123\nMFD:"), std::string::npos);
  // The final block sits between the fixed part and the sales lines, each of its lines indented by
  // three spaces. Its Emissão joins the 10-character date and the time with one space.
  EXPECT_NE(text.find("\n\nRedução final\n"
                      "   CRZ:              0041\n"
                      "   COO:              001100\n"
                      "   Emissão:          13/03/2006 23:58:00\n"
                      "   Movimento do dia: 13/03/2006\n"
                      "   COO inicial:      001000\n"
                      "   CRO:              0003\n"
                      "\n"
                      "Venda Líquida ICMS:  "),
            std::string::npos)
      << text;

  // A single space at each test byte is enough to hide both parts.
  const std::string without = DecodeReductionRecord(MakeRecord({{140, " "}, {244, " "}}));
  EXPECT_EQ(without.find("I.M."), std::string::npos);
  EXPECT_EQ(without.find("Redução final"), std::string::npos);

  // An all-zero record: the tests are not spaces, so both are shown, empty.
  const std::string zero = DecodeReductionRecord(ReductionRecord{});
  // Zero bytes end the fields at once, so the I.M. line holds only its label, and the list under
  // the heading is empty.
  EXPECT_NE(zero.find("\nI.M.:        \n"), std::string::npos);
  EXPECT_NE(zero.find("\nRedução final\n"), std::string::npos);
  EXPECT_TRUE(zero.ends_with("Totalizadores:\n\n"));
}

TEST(ReductionDecoder, FieldsFollowTheLinesShown) {
  const ReductionRecord record = MakeRecord({
      {167, "0041"},
      {171, "13/03/2006"},
      {182, "23:58:00"},
      {219, "0040"},
      {244, "001100"},
  });
  const std::vector<DecodedField> fields = ReductionFields(record);
  auto find = [&](std::string_view section, std::string_view label) -> const DecodedField* {
    for (const DecodedField& f : fields)
      if (f.section == section && f.label == label) return &f;
    return nullptr;
  };
  // Labels keep the padding of the lines shown, so lookups must use the exact padded text.
  const DecodedField* crz = find("", "CRZ:              ");
  ASSERT_NE(crz, nullptr);
  EXPECT_EQ(crz->value, "0041");
  // The two parts of the Emissão line make one value, as shown.
  const DecodedField* issued = find("", "Emissão:          ");
  ASSERT_NE(issued, nullptr);
  EXPECT_EQ(issued->value, "13/03/2006 23:58:00");
  // The same label in the final block carries its three-space indent and sits in its own section.
  const DecodedField* finalCrz = find("Redução final", "   CRZ:              ");
  ASSERT_NE(finalCrz, nullptr);
  EXPECT_EQ(finalCrz->value, "0040");
  // A field that starts with a zero byte gives an empty value, not a missing field.
  EXPECT_EQ(find("", "Modelo:           ")->value, "");

  ReductionRecord full;
  // With no zero byte anywhere, the list runs to the record's end: from offset 407, in entries of
  // 23 bytes, 1725 bytes give 75 entries. The final block contributes its six fields.
  std::fill(full.bytes.begin(), full.bytes.end(), '1');
  const auto all = ReductionFields(full);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const DecodedField& f) { return f.section == "Totalizadores"; }),
            75);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const DecodedField& f) { return f.section == "Redução final"; }),
            6);
}

TEST(ReductionDecoder, TotalizerListStopsAtTheFirstEmptyEntry) {
  // 500 bytes received: entries 2 to 5 whole, entry 6 (at 499) with one byte.
  ReductionRecord partial;
  // Entries begin at 407, 430, 453, 476 and 499. Byte 499 is the last one received, so entry 6 has
  // a one-character code and an empty value, and entry 7, at 522, starts with zero.
  const std::string data = Data(500);
  std::copy(data.begin(), data.end(), partial.bytes.begin());
  const std::string text = DecodeReductionRecord(partial);
  // The 16 skips the heading and the blank line that follows it.
  const std::string list = text.substr(text.find("Totalizadores:\n\n") + 16);
  // Each entry is a 5-byte code, a space, then an 18-byte value.
  const std::string entry2 = data.substr(407, 5) + " " + data.substr(412, 18) + "\n";
  const std::string entry6 = data.substr(499, 1) + " \n";
  EXPECT_TRUE(list.starts_with(entry2)) << list;
  EXPECT_TRUE(list.ends_with(entry6)) << list;
  // One line for each of entries 2 to 6.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5);

  ReductionRecord full;
  std::fill(full.bytes.begin(), full.bytes.end(), '1');
  const std::string all = DecodeReductionRecord(full);
  const std::string fullList = all.substr(all.find("Totalizadores:\n\n") + 16);
  EXPECT_EQ(std::count(fullList.begin(), fullList.end(), '\n'), 75);
}

TEST(ReductionDecoder, EndOfReadingDecodesWhatWasCollected) {
  ScriptedPrinter printer;
  // The first reply carries no data, so this block starts at offset 0 and its text begins at 21.
  // Its byte above 127 reaches the UTF-8 text converted from Windows-1252.
  printer.replies = {Block(std::string(21, ' ') + "VELTO \xC9" + std::string(14, ' ')), ".]}"};
  const ReductionOutcome outcome = ProcessReductionReply(Block(""), printer.Send());
  // The end reply, not the last data block, is the reply left for the cycle.
  EXPECT_EQ(outcome.replyText, ".]}");
  ASSERT_TRUE(outcome.infoText.has_value());
  EXPECT_TRUE(
      outcome.infoText->starts_with("Modelo:           VELTO É" + std::string(14, ' ') + "\n"))
      << *outcome.infoText;
}

}  // namespace
}  // namespace talpex
