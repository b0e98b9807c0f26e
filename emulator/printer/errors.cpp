/*
 * Maps each error code to its Portuguese message and builds the reply text that a refused command
 * sends back. A handler calls Refuse, which throws a Refusal carrying the code. The command loop
 * catches it and answers with ErrorReply. ErrorMessage finds the message by a linear search of the
 * table. ErrorReply pads the code to four digits and converts the message from UTF-8 to
 * Windows-1252 before framing it.
 */
#include "printer/errors.h"

#include <array>
#include <cstdio>

#include "velto/cp1252.h"

namespace velto::emu {
namespace {

// One row of the message table: the code and its message. Lookup compares codes, so the rows'
// order does not matter.
struct ErrorEntry {
  ErrorCode code;
  const char* message;  // UTF-8
};

// The element type and count are deduced from the initializer. The rows list the same thirty-seven
// codes as the enum, from kUnknownCommand (1) to kNoItems (37).
constexpr std::array kErrors{
    ErrorEntry{ErrorCode::kUnknownCommand, "Comando inexistente"},
    ErrorEntry{ErrorCode::kBadLength, "Tamanho do comando inválido"},
    ErrorEntry{ErrorCode::kBadParameter, "Parâmetro inválido"},
    ErrorEntry{ErrorCode::kNotOnThisLine, "Comando não disponível nesta linha de ECF"},
    ErrorEntry{ErrorCode::kDocumentOpen, "Existe documento aberto"},
    ErrorEntry{ErrorCode::kNoCoupon, "Cupom não aberto"},
    ErrorEntry{ErrorCode::kZDoneToday, "Redução Z do dia já emitida"},
    ErrorEntry{ErrorCode::kZPending, "Redução Z pendente"},
    ErrorEntry{ErrorCode::kNoSuchItem, "Item inexistente"},
    ErrorEntry{ErrorCode::kItemCancelled, "Item já cancelado"},
    ErrorEntry{ErrorCode::kBadValue, "Valor inválido"},
    ErrorEntry{ErrorCode::kItemTotalMismatch, "Total do item não confere"},
    ErrorEntry{ErrorCode::kUnknownTax, "Alíquota não programada"},
    ErrorEntry{ErrorCode::kUnknownPayment, "Meio de pagamento não programado"},
    ErrorEntry{ErrorCode::kWrongSequence, "Seqüência de comandos inválida"},
    ErrorEntry{ErrorCode::kNotPaid, "Pagamento não concluído"},
    ErrorEntry{ErrorCode::kDiscountTooLarge, "Desconto maior que o total"},
    ErrorEntry{ErrorCode::kNothingToCancel, "Não há documento para cancelar"},
    ErrorEntry{ErrorCode::kUnknownLegend, "Legenda não fiscal não programada"},
    ErrorEntry{ErrorCode::kBadDateTime, "Data ou hora inválida"},
    ErrorEntry{ErrorCode::kDateMismatch, "Data não confere com o relógio do ECF"},
    ErrorEntry{ErrorCode::kClockBackwards, "Data e hora anteriores ao último documento"},
    ErrorEntry{ErrorCode::kTableFull, "Tabela cheia"},
    ErrorEntry{ErrorCode::kDayHasMovement, "Programação permitida somente após a Redução Z"},
    ErrorEntry{ErrorCode::kNoTextDocument, "Nenhum relatório ou comprovante aberto"},
    ErrorEntry{ErrorCode::kNoDataInRange, "Nenhum dado na faixa solicitada"},
    ErrorEntry{ErrorCode::kAlreadyApplied, "Desconto ou acréscimo já registrado"},
    ErrorEntry{ErrorCode::kNoAdjustment, "Não há desconto ou acréscimo a cancelar"},
    ErrorEntry{ErrorCode::kNoLinkedPayment, "Não há pagamento para comprovante vinculado"},
    ErrorEntry{ErrorCode::kBadBarCode, "Código de barras inválido"},
    ErrorEntry{ErrorCode::kNoLooseSheet, "Não há impressão de folha solta"},
    ErrorEntry{ErrorCode::kAuthLimit, "Limite de autenticações atingido"},
    ErrorEntry{ErrorCode::kNoChequeLayout, "Formato de cheque não programado"},
    ErrorEntry{ErrorCode::kDstUnchanged, "Horário de verão já está no estado pedido"},
    ErrorEntry{ErrorCode::kOverflow, "Capacidade do totalizador excedida"},
    ErrorEntry{ErrorCode::kStorage, "Erro de gravação na memória do ECF"},
    ErrorEntry{ErrorCode::kNoItems, "Cupom sem itens vendidos"},
};

}  // namespace

// Never returns. Throwing lets a handler abandon a command at any depth. The loop then restores
// the state it copied before the command ran, so a refusal leaves nothing changed.
void Refuse(ErrorCode code) {
  throw Refusal{code};
}

// A linear search, which is enough for a few dozen rows. A code with no row, such as an integer
// cast to ErrorCode outside the enum, gets the generic "Erro".
const char* ErrorMessage(ErrorCode code) {
  for (const auto& e : kErrors) {
    if (e.code == code) return e.message;
  }
  return "Erro";
}

std::string ErrorReply(ErrorCode code) {
  char number[8];
  // "%04d" pads to at least four digits, and the eight-byte buffer leaves room for the terminator.
  // For example, kStorage has the value 36, so it becomes "0036" and the reply begins ".-0036 ".
  std::snprintf(number, sizeof number, "%04d", static_cast<int>(code));
  // If the UTF-8 message cannot be converted to Windows-1252, the optional is empty and "Erro" is
  // sent instead. The text is not cut to any length here.
  return ".-" + std::string(number) + " " + Utf8ToCp1252(ErrorMessage(code)).value_or("Erro") + "}";
}

}  // namespace velto::emu
