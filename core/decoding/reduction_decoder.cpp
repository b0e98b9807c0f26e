/*
 * Decodes the fixed-size reduction record into one text and into a list of labelled fields. Both
 * come from one Walk over constant tables of pieces, each a label with an offset and length in the
 * record, so the two views list the same fields in the same order. Two optional groups are shown
 * only when a test byte is not a space, and the totalizer list stops at the first entry starting
 * with a zero byte. ProcessReductionReply collects the record through the send callback, decodes
 * it only when complete, and turns an interrupted collection into a message.
 */
#include "decoding/reduction_decoder.h"

#include <algorithm>
#include <span>
#include <string>

#include "velto/cp1252.h"

namespace talpex {

namespace {

// A text followed by a field of the record (offset, length); offset -1: the
// text alone. "\n" starts a new line.
struct Piece {
  // Printed before the field; in ReductionFields, only its text after the last newline becomes the
  // field's label.
  const char* text;
  int offset = -1;
  int length = 0;
};

// Offsets and lengths index ReductionRecord::bytes; Field reads length bytes from offset and stops
// at the first zero.
constexpr Piece kIdentification[] = {
    {"Modelo:           ", 21, 21},    {"\nFAB:              ", 50, 22},
    {"\nTipo:             ", 42, 8},   {"\nECF:              ", 72, 3},
    {"\nUsuário Nº:       ", 96, 2},   {"\nC.N.P.J.:         ", 98, 21},
    {"\nI.E.:             ", 119, 21}, {"\nMoeda:            ", 161, 5},
};

// Shown unless byte 140 is a space.
constexpr std::size_t kMunicipalTest = 140;
constexpr Piece kMunicipal[] = {{"I.M.:        ", 140, 21}};

// A piece labelled with a single space continues the field before it. Emissão shows bytes 171 to
// 181, a space, then 182 to 191, and ReductionFields joins these into one value.
constexpr Piece kReduction[] = {
    {"MFD:              ", 75, 21},     {"\nGT:               ", 366, 18},
    {"\n\nCRZ:              ", 167, 4}, {"\nCOO:              ", 192, 6},
    {"\nEmissão:          ", 171, 11},  {" ", 182, 10},
    {"\nMovimento do dia: ", 198, 11},  {"\nCOO inicial:      ", 209, 6},
    {"\nCRO:              ", 215, 4},   {"\n"},
};

// Shown unless byte 244 is a space.
constexpr std::size_t kFinalReductionTest = 244;
constexpr Piece kFinalReduction[] = {
    {"Redução final\n   CRZ:              ", 219, 4},
    {"\n   COO:              ", 244, 6},
    {"\n   Emissão:          ", 223, 11},
    {" ", 234, 10},
    {"\n   Movimento do dia: ", 250, 11},
    {"\n   COO inicial:      ", 261, 6},
    {"\n   CRO:              ", 267, 4},
    {"\n"},
};

constexpr Piece kSales[] = {
    {"Venda Líquida ICMS:  ", 271, 18},
    {"\nVenda Bruta ISSQN:   ", 289, 18},
    {"\nVenda Líquida ICMS:  ", 307, 18},
    {"\nVenda Bruta ISSQN:   ", 325, 18},
    {"\nVenda Líquida Não-Fiscal:    ", 343, 18},
    {"\nVenda Bruta Diária:  ", 389, 18},
    {"\n\nTotalizadores:\n"},
};

// The totalizer table: 77 entries of a 5-byte code and an 18-byte value;
// entries 0 and 1 are shown above, the list holds 2 onwards.
constexpr std::size_t kTotalizers = 361;
// Entry i starts at 361 + 23*i, so entry 2, the first one listed, starts at 407.
constexpr std::size_t kTotalizerSize = 23;
constexpr std::size_t kTotalizerCount = 77;
constexpr std::size_t kCodeLength = 5;
constexpr std::size_t kValueLength = 18;

// The table ends exactly at the record's end, 361 + 23*77 = 2132, so every entry read stays within
// the bytes.
static_assert(kTotalizers + kTotalizerSize * kTotalizerCount == ReductionRecord::kSize);

// The field's bytes up to the first zero, as UTF-8.
std::string Field(const ReductionRecord& record, std::size_t offset, std::size_t length) {
  const auto begin = record.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  // A zero byte ends the field early; with no zero, all length bytes are taken.
  const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(length), '\0');
  return velto::Cp1252ToUtf8(std::string_view(&*begin, static_cast<std::size_t>(end - begin)));
}

// Walks the record as InfoRZ shows it: each group of pieces shown, in order
// (with the block it belongs to), then each entry of the totalizer list.
template <class OnGroup, class OnTotalizer>
void Walk(const ReductionRecord& record, OnGroup onGroup, OnTotalizer onTotalizer) {
  onGroup(std::span<const Piece>(kIdentification), "");
  if (record.bytes[kMunicipalTest] != ' ') onGroup(std::span<const Piece>(kMunicipal), "");
  onGroup(std::span<const Piece>(kReduction), "");
  // Byte 244 is the first byte of the final reduction's COO field.
  if (record.bytes[kFinalReductionTest] != ' ')
    onGroup(std::span<const Piece>(kFinalReduction), "Redução final");
  onGroup(std::span<const Piece>(kSales), "");
  // Entries 0 and 1 are skipped because their values, at 366 and 389, are already shown as GT and
  // Venda Bruta Diária.
  for (std::size_t i = 2; i < kTotalizerCount; ++i) {
    const std::size_t entry = kTotalizers + kTotalizerSize * i;
    // An entry whose code begins with a zero byte ends the list, so no later entry is read.
    if (record.bytes[entry] == '\0') break;
    onTotalizer(Field(record, entry, kCodeLength),
                Field(record, entry + kCodeLength, kValueLength));
  }
}

std::string FieldOf(const ReductionRecord& record, const Piece& piece) {
  return Field(record, static_cast<std::size_t>(piece.offset),
               static_cast<std::size_t>(piece.length));
}

}  // namespace

std::string DecodeReductionRecord(const ReductionRecord& record) {
  std::string text;
  // Each group is one entry of InfoRZ, ended by a line break.
  Walk(
      record,
      [&](std::span<const Piece> pieces, std::string_view) {
        for (const Piece& piece : pieces) {
          // Labels carry their own newlines and padding, so the text is just labels and values
          // joined.
          text += piece.text;
          if (piece.offset >= 0) text += FieldOf(record, piece);
        }
        // Every group ends with one more newline, so a group whose last piece is "\n" is followed
        // by a blank line.
        text += '\n';
      },
      [&](const std::string& code, const std::string& value) {
        text += code + " " + value + "\n";
      });
  return text;
}

std::vector<DecodedField> ReductionFields(const ReductionRecord& record) {
  std::vector<DecodedField> fields;
  Walk(
      record,
      [&](std::span<const Piece> pieces, std::string_view section) {
        for (const Piece& piece : pieces) {
          if (piece.offset < 0) continue;
          const std::string value = FieldOf(record, piece);
          std::string_view label = piece.text;
          // Keeps only what follows the last newline, so "\n\nCRZ:" becomes "CRZ:". With no
          // newline, find_last_of gives npos and the +1 wraps to 0, keeping the whole text.
          label = label.substr(label.find_last_of('\n') + 1);
          // The empty check keeps a leading space piece from touching back() on an empty list.
          if (label == " " && !fields.empty()) {  // the second part of the field before
            fields.back().value += " " + value;
            fields.back().sent = fields.back().value;
            continue;
          }
          fields.push_back({std::string(label), value, value, std::nullopt, std::string(section)});
        }
      },
      [&](const std::string& code, const std::string& value) {
        // A totalizer's label is its code plus a space, placed in the Totalizadores section.
        fields.push_back({code + " ", value, value, std::nullopt, "Totalizadores"});
      });
  return fields;
}

std::string ReductionStoppedMessage(const ReductionRetrieval& retrieval) {
  return "A leitura dos dados das reduções foi interrompida: o ECF enviou " +
         std::to_string(retrieval.blocks) + " blocos (" + std::to_string(retrieval.received) +
         " bytes de dados) sem terminar, " + std::to_string(retrieval.idleBlocks) +
         " deles sem nada a acrescentar ao registro de " + std::to_string(ReductionRecord::kSize) +
         " bytes. O ECF recebeu o comando de interrupção (ESC.41N); a última "
         "resposta está na área de resposta.";
}

ReductionOutcome ProcessReductionReply(std::string replyText, const SendFn& send) {
  ReductionRetrieval retrieval = CollectReductionData(std::move(replyText), send);
  ReductionOutcome outcome;
  // The decoded text is set only when the record arrived complete.
  if (retrieval.complete()) outcome.infoText = DecodeReductionRecord(retrieval.record);
  // A stopped collection adds the message, and the last reply is handed back either way.
  if (retrieval.stopped) outcome.message = ReductionStoppedMessage(retrieval);
  outcome.replyText = std::move(retrieval.lastReply);
  return outcome;
}

}  // namespace talpex
