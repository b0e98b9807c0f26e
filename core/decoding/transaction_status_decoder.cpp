#include "decoding/transaction_status_decoder.h"

#include <span>
#include <string>

#include "decoding/reply_envelope.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex {

namespace {

enum class Conversion { Raw, Money };

// One field. Two Money rows in a row form a pair with one guard.
struct StatusRow {
  const char* label;
  int position;  // 1-based, in the reply (in a document group: from the group's start)
  int length;
  Conversion conversion = Conversion::Raw;
  const char* fallback = nullptr;  // the label of the raw line when the pair fails
};

constexpr auto kMoney = Conversion::Money;

constexpr StatusRow kLayoutB[] = {
    {"Limite de linhas para LTX:", 4, 3},
    {"Limite de linhas para Papel Presente:", 7, 3},
    {"Limite de linhas sem Papel para aceitar abrir documento:", 10, 3},
    {"Limite de linhas sem Papel para obrigar fechar o cupom:", 13, 3},
    {"Número de linhas sem Papel :", 16, 3},
    {"Status do ECF :", 19, 1},
    {"Limite de autenticações:", 20, 2},
    {"Número de autenticações efetuadas:", 22, 1},
};

constexpr StatusRow kLayoutC[] = {
    {"Número de Compraovante não vinculado aberto:", 4, 4},
    {"Número de parcelas informadas:", 8, 4},
    {"Número de parcelas impressas:", 12, 4},
    {"COO:", 16, 4},
    {"Forma de Pagamento:", 20, 2},
    {"Valor do Cupom :", 22, 12, kMoney, "Valor do Cupom :"},
    {"Valor do Pagamento:", 34, 12, kMoney, "Valor do Pagamento:"},
    {"Indicador do documento:", 46, 1},
    {"COO :", 47, 4},
    {"Forma de Pagamento (2):", 51, 2},
    {"Valor do Cupom:", 53, 12, kMoney, "Valor do Cupom :"},
    {"Valor do Pagamento (2):", 65, 12, kMoney, "Valor do Pagamento(2):"},
    {"Indicador do documento (2):", 77, 1},
    {"COO (3):", 78, 4},
    {"Forma de Pagamento (3):", 82, 2},
    {"Valor do Cupom:", 84, 12, kMoney, "Valor do Cupom :"},
    {"Valor do Pagamento (3):", 96, 12, kMoney, "Valor do Pagamento (3):"},
    {"Indicador do documento (3):", 108, 1},
};

// Layouts D, E and F: three payments each, numbered 4 to 12, each a group of
// these fields counted from the group's start (0 = the start), with no line
// between groups. "#" in a label stands for the payment's number.
constexpr StatusRow kPaymentGroup[] = {
    {"COO (#):", 0, 4},
    {"Forma de Pagamento (#):", 4, 2},
    {"Valor do Cupom:", 6, 12, kMoney, "Valor do Cupom :"},
    {"Valor do Pagamento (#):", 18, 12, kMoney, "Valor do Pagamento (#):"},
    {"Indicador do documento (#):", 30, 1},
};
constexpr int kPaymentGroupStarts[] = {4, 35, 66};

// Layouts W to Z: three documents, each a group of these fields counted from
// the group's start (0 = the start), with a line of one space between groups.
constexpr StatusRow kDocumentGroup[] = {
    {"COO:", 0, 4},
    {"Meio de pagamento:", 4, 2},
    {"Total do Cupom:", 6, 12, kMoney, "Valor do Cupom :"},
    {"Valor de pagamento:", 18, 12, kMoney, "Valor do Pagamento:"},
    {"Fonte do vinculado:", 30, 1},
};
constexpr int kDocumentGroupStarts[] = {4, 36, 68};

// No letter, or any other: positions 46 and 58 to 92 are not shown.
constexpr StatusRow kGeneralLayout[] = {
    {"Sequencial de Sincronização:", 3, 4},
    {"Registro de itens:", 7, 3},
    {"Status Transação :", 10, 1},
    {"Operação :", 11, 8},
    {"Ultimo comando executado :", 19, 2},
    {"Status de Redução Z: ", 21, 1},
    {"Total Líquido:", 22, 12, kMoney, "Valor do Cupom :"},
    {"Total Bruto:", 34, 12, kMoney, "Valor do Pagamento:"},
    {"Data:", 47, 6},
    {"Hora:", 53, 4},
    {"Horário de Verão:", 57, 1},
    {"No. do Caixa:", 93, 3},
    {"Aguarda confirmação para troca de papel :", 96, 1},
    {"Abrevia mensagens de erro:", 97, 1},
    {"Valor que falta a receber:", 98, 12, kMoney, "Valor do Cupom :"},
    {"Total de Recebimentos:", 110, 12, kMoney, "Valor do Pagamento:"},
    {"Status de Leitura X:", 122, 1},
    {"Indicardor de Abertura do Caixa:", 123, 1},
    {"Indicador de MIT:", 124, 1},
    {"Vinculado aberto :", 125, 1},
};

struct StatusLayout {
  char letter;
  std::span<const StatusRow> rows;
  std::span<const int> groupStarts = {};  // groups; none: positions are absolute
  int firstNumber = 0;                    // the number of the first group's payment ("#"); 0: none
};

constexpr StatusLayout kLayouts[] = {
    {'B', kLayoutB},
    {'C', kLayoutC},
    {'D', kPaymentGroup, kPaymentGroupStarts, 4},
    {'E', kPaymentGroup, kPaymentGroupStarts, 7},
    {'F', kPaymentGroup, kPaymentGroupStarts, 10},
    {'W', kDocumentGroup, kDocumentGroupStarts},
    {'X', kDocumentGroup, kDocumentGroupStarts},
    {'Y', kDocumentGroup, kDocumentGroupStarts},
    {'Z', kDocumentGroup, kDocumentGroupStarts},
};

// A label of a payment group with its number in place of "#". The second
// field of payments 5 and 6 has a label of its own.
std::string Numbered(std::string_view label, int number) {
  if (label == kPaymentGroup[1].label && (number == 5 || number == 6))
    label = "Forma do Cupom (#):";
  std::string text(label);
  if (const std::size_t at = text.find('#'); at != std::string::npos)
    text.replace(at, 1, std::to_string(number));
  return text;
}

constexpr std::size_t kLetterPosition = 3;

StatusLayout LayoutOf(std::string_view reply) {
  const std::string_view letter = ReplyField(reply, kLetterPosition, 1);
  if (!letter.empty()) {
    for (const StatusLayout& layout : kLayouts)
      if (layout.letter == letter[0]) return layout;
  }
  return {'\0', kGeneralLayout};
}

class Decoder {
 public:
  Decoder(std::string_view reply, NumberMarks marks) : reply_(reply), marks_(marks) {}

  // Adds the lines of rows, their positions counted from offset; a payment
  // group's labels take its number.
  void AddRows(std::span<const StatusRow> rows, int offset, int number = 0) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const StatusRow& row = rows[i];
      if (row.conversion == Conversion::Money && i + 1 < rows.size()) {
        AddPair(row, rows[i + 1], offset, number);
        ++i;
      } else {
        Add(Numbered(row.label, number), Field(row, offset));
      }
    }
  }

  void AddBlankLine() { lines_.push_back({" ", "", "", std::nullopt, ""}); }

  std::vector<DecodedField> Take() { return std::move(lines_); }

 private:
  static std::size_t Position(const StatusRow& row, int offset) {
    return static_cast<std::size_t>(row.position + offset);
  }
  static std::size_t Length(const StatusRow& row) { return static_cast<std::size_t>(row.length); }

  std::string_view Field(const StatusRow& row, int offset) const {
    return ReplyField(reply_, Position(row, offset), Length(row));
  }

  // The first line goes in as soon as its value converts; when either fails,
  // both fields follow raw under the fallback labels.
  void AddPair(const StatusRow& first, const StatusRow& second, int offset, int number) {
    if (AddAmount(Numbered(first.label, number), Field(first, offset)) &&
        AddAmount(Numbered(second.label, number), Field(second, offset))) {
      return;
    }
    Add(Numbered(first.fallback, number), Field(first, offset));
    Add(Numbered(second.fallback, number), Field(second, offset));
  }

  // A line of the characters as sent.
  void Add(std::string label, std::string_view field) {
    std::string text = velto::Cp1252ToUtf8(field);
    lines_.push_back({label, text, text, std::nullopt, ""});
  }

  // A line of the field formatted as an amount; false when it is no number.
  bool AddAmount(std::string label, std::string_view field) {
    std::optional<std::string> value = FormatMoneyField(field, marks_);
    if (!value) return false;
    lines_.push_back({label, *value, velto::Cp1252ToUtf8(field), MoneyFieldAmount(field), ""});
    return true;
  }

  std::string_view reply_;
  NumberMarks marks_;
  std::vector<DecodedField> lines_;
};

}  // namespace

std::optional<std::vector<std::string>> DecodeTransactionStatus(std::string_view replyText,
                                                                NumberMarks marks) {
  if (auto fields = DecodeTransactionStatusFields(replyText, marks)) return LinesOf(*fields);
  return std::nullopt;
}

std::optional<std::vector<DecodedField>> DecodeTransactionStatusFields(std::string_view replyText,
                                                                       NumberMarks marks) {
  if (velto::HeadOf(replyText) == velto::ReplyHead::kRefused) return std::nullopt;
  const StatusLayout layout = LayoutOf(replyText);
  Decoder decoder(replyText, marks);
  if (layout.groupStarts.empty()) {
    decoder.AddRows(layout.rows, 0);
  } else if (layout.firstNumber != 0) {
    for (std::size_t g = 0; g < layout.groupStarts.size(); ++g) {
      decoder.AddRows(layout.rows, layout.groupStarts[g], layout.firstNumber + static_cast<int>(g));
    }
  } else {
    for (std::size_t g = 0; g < layout.groupStarts.size(); ++g) {
      if (g > 0) decoder.AddBlankLine();
      decoder.AddRows(layout.rows, layout.groupStarts[g]);
    }
  }
  return decoder.Take();
}

}  // namespace talpex
