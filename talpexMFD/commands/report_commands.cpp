// Pages and composers of the report, reading and status commands.
#include "commands/registry.h"
#include "commands/report_composers.h"
#include "decoding/reply_views.h"

namespace talpex {
namespace {

using K = FieldKind;

constexpr FieldSpec kLeituraX[] = {
    {"Sim13", K::Radio, "Sim", "", 0, "", "Imprime Relatório Gerencial ?"},
    {"Nao13", K::Radio, "Não", "1", 0, "", "Imprime Relatório Gerencial ?"},
    {"EdLegenda13", K::Edit, "Legenda"},
};

constexpr FieldSpec kReducaoZ[] = {
    {"EdData", K::MaskEdit, "Informe a data do dia corrente:", "", 10, "99/99/9999;1;_"},
    {"Sim14", K::Radio, "Sim", "", 0, "", "Imprime Relatório Gerencial ?"},
    {"Nao14", K::Radio, "Não", "1", 0, "", "Imprime Relatório Gerencial ?"},
    {"EdHora", K::MaskEdit, "Informe o horário para ajuste de 5 minutos:", "", 8, "99:99:99;1;_"},
    {"CBRelogio", K::Check, "Envia Confirmação do Relógio", "1"},
};

constexpr FieldSpec kMemoriaPorReducao[] = {
    {"EdRedIni", K::MaskEdit, "CRZ Inicial", "0000", 4, "9999;0; "},
    {"EdRedFim", K::MaskEdit, "CRZ Final", "9999", 4, "9999;0; "},
    {"CB_OnLine15", K::Check, "On Line"},
    {"CB_Sim15", K::Check, "Simplificado"},
};

constexpr FieldSpec kMemoriaPorData[] = {
    {"EdDataIni", K::MaskEdit, "Data Inicial do Movimento", "", 8, "99/99/99;1; "},
    {"EdDataFim", K::MaskEdit, "Data Final do Movimento", "", 8, "99/99/99;1; "},
    {"CB_SIm16", K::Check, "Simplificado"},
    {"cb_Online16", K::Check, "On Line"},
};

constexpr FieldSpec kLeituraTotais[] = {
    {"Tipo27_1", K::Radio, "1", "1", 0, "", "Tipo"},
    {"Tipo27_2", K::Radio, "2", "", 0, "", "Tipo"},
    {"Tipo27_3", K::Radio, "3", "", 0, "", "Tipo"},
    {"Tipo27_4", K::Radio, "4", "", 0, "", "Tipo"},
    {"Tipo27_5", K::Radio, "5", "", 0, "", "Tipo"},
    {"Tipo27_6", K::Radio, "6", "", 0, "", "Tipo"},
    {"Tipo27_7", K::Radio, "7", "", 0, "", "Tipo"},
    {"Tipo27_8", K::Radio, "8", "", 0, "", "Tipo"},
    {"Tipo27_9", K::Radio, "9", "", 0, "", "Tipo"},
    {"Tipo27_A", K::Radio, "A", "", 0, "", "Tipo"},
    {"Tipo27_B", K::Radio, "B", "", 0, "", "Tipo"},
    {"Tipo27_C", K::Radio, "C", "", 0, "", "Tipo"},
    {"Tipo27_D", K::Radio, "D", "", 0, "", "Tipo"},
    {"Tipo27_e", K::Radio, "E", "", 0, "", "Tipo"},
    {"Tipo27_F", K::Radio, "F", "", 0, "", "Tipo"},
    {"Tipo27_G", K::Radio, "G", "", 0, "", "Tipo"},
    {"Tipo27_H", K::Radio, "H", "", 0, "", "Tipo"},
    {"Tipo27_I", K::Radio, "I", "", 0, "", "Tipo"},
    {"Tipo27_J", K::Radio, "J", "", 0, "", "Tipo"},
    {"Tipo27_K", K::Radio, "K", "", 0, "", "Tipo"},
    {"Tipo27_L", K::Radio, "L", "", 0, "", "Tipo"},
    {"tipo27_M", K::Radio, "M", "", 0, "", "Tipo"},
    {.name = "Memo27", .kind = K::Memo, .readOnly = true, .flags = kHidden | kNoTabStop},
};

constexpr FieldSpec kStatusTransacao[] = {
    {"Def28", K::Radio, "Sem parâmetros", "1", 0, "", "Tipo"},
    {"B28", K::Radio, "B", "", 0, "", "Tipo"},
    {"C28", K::Radio, "C", "", 0, "", "Tipo"},
    {"D28", K::Radio, "D", "", 0, "", "Tipo"},
    {"E28", K::Radio, "E", "", 0, "", "Tipo"},
    {"F28", K::Radio, "F", "", 0, "", "Tipo"},
    {"W28", K::Radio, "W", "", 0, "", "Tipo"},
    {"X28", K::Radio, "X", "", 0, "", "Tipo"},
    {"Y28", K::Radio, "Y", "", 0, "", "Tipo"},
    {"Z28", K::Radio, "Z", "", 0, "", "Tipo"},
    {.name = "Memo28", .kind = K::Memo, .readOnly = true, .flags = kHidden | kNoTabStop},
};

constexpr FieldSpec kLeituraTabelas[] = {
    {"Tipo29_1", K::Radio, "1", "1", 0, "", "Tipo"}, {"Tipo29_2", K::Radio, "2", "", 0, "", "Tipo"},
    {"Tipo29_3", K::Radio, "3", "", 0, "", "Tipo"},  {"Tipo29_4", K::Radio, "4", "", 0, "", "Tipo"},
    {"Tipo29_5", K::Radio, "5", "", 0, "", "Tipo"},  {"Tipo29_6", K::Radio, "6", "", 0, "", "Tipo"},
    {"Tipo29_7", K::Radio, "7", "", 0, "", "Tipo"},  {"Tipo29_8", K::Radio, "8", "", 0, "", "Tipo"},
    {"Tipo29_9", K::Radio, "9", "", 0, "", "Tipo"},  {"Tipo29_a", K::Radio, "A", "", 0, "", "Tipo"},
    {"Tipo29_b", K::Radio, "B", "", 0, "", "Tipo"},  {"Tipo29_c", K::Radio, "C", "", 0, "", "Tipo"},
    {"tipo29_d", K::Radio, "D", "", 0, "", "Tipo"},  {"tipo29_e", K::Radio, "E", "", 0, "", "Tipo"},
    {"tipo29_f", K::Radio, "F", "", 0, "", "Tipo"},  {"tipo29_g", K::Radio, "G", "", 0, "", "Tipo"},
    {"tipo29_h", K::Radio, "H", "", 0, "", "Tipo"},  {"tipo29_i", K::Radio, "I", "", 0, "", "Tipo"},
    {"tipo29_j", K::Radio, "J", "", 0, "", "Tipo"},  {"tipo29_k", K::Radio, "K", "", 0, "", "Tipo"},
    {"tipo29_l", K::Radio, "L", "", 0, "", "Tipo"},  {"Tipo29_M", K::Radio, "M", "", 0, "", "Tipo"},
    {"tipo29_N", K::Radio, "N", "", 0, "", "Tipo"},  {"tipo29_O", K::Radio, "O", "", 0, "", "Tipo"},
    {"tipo29_P", K::Radio, "P", "", 0, "", "Tipo"},  {"tipo29_Q", K::Radio, "Q", "", 0, "", "Tipo"},
    {"tipo29_R", K::Radio, "R", "", 0, "", "Tipo"},
};

constexpr Handler kReducaoZHandlers[] = {
    {"EdHora", Event::Exit, EdHoraExit},
};

constexpr Handler kMemoriaPorReducaoHandlers[] = {
    {"EdRedIni", Event::Exit, EdRedIniExit},
    {"EdRedFim", Event::Exit, EdRedFimExit},
};

// The dates of ESC.16 run the range rules of ESC.15 when left.
constexpr Handler kMemoriaPorDataHandlers[] = {
    {"EdDataIni", Event::Exit, EdRedIniExit},
    {"EdDataFim", Event::Exit, EdRedFimExit},
};

constexpr CommandPage kPages[] = {
    {13, kLeituraX, ComposeXReading},
    {14, kReducaoZ, ComposeZReduction, kReducaoZHandlers},
    {15, kMemoriaPorReducao, ComposeMemoryByReduction, kMemoriaPorReducaoHandlers},
    {16, kMemoriaPorData, ComposeMemoryByDate, kMemoriaPorDataHandlers},
    {18, {}, ComposeParameters},
    {23, {}, ComposePrinterStatus},
    {27, kLeituraTotais, ComposeTotalsReading, {}, ShowTotalsReply},
    {28, kStatusTransacao, ComposeTransactionStatus, {}, ShowTransactionStatusReply},
    {29, kLeituraTabelas, ComposeTableReading},
};

}  // namespace

std::span<const CommandPage> ReportCommands() {
  return kPages;
}

}  // namespace talpex
