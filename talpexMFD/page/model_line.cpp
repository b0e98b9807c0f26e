/*
 * Holds a fixed table that pairs each named control with the condition under which the model-line
 * rule enables it and the enabled state the window is built with. ModelLineTable hands that table
 * out, and Holds tests one row's condition against a printer line and the QX flag. The QX and
 * NotQX conditions depend only on the flag; Kova and Pirel depend only on the line.
 */
#include "page/model_line.h"

namespace talpex {
namespace {

using C = LineCondition;

// At start the window shows what the rule gives for "Linha Pirel" with
// "Linha QX", except for the item fields of ESC.02 and ESC.60, which start
// disabled and follow the rule from the first model-line click on.
constexpr ModelLineRow kRows[] = {
    {"EdTamcod", C::NotQX, false},   {"Item02", C::QX, false},
    {"Texto02", C::Kova, false},     {"Taxa02", C::Pirel, true},
    {"Texto03", C::Kova, false},     {"Taxa03", C::Pirel, true},
    {"At08_07", C::QX, true},        {"At08_08", C::Pirel, true},
    {"Sim1_12", C::Kova, false},     {"Nao1_12", C::Kova, false},
    {"ESC12_GUILH0", C::QX, true},   {"ESC12_GUILH1", C::QX, true},
    {"ESC12_GUILH2", C::QX, true},   {"Tipo27_H", C::QX, true},
    {"Tipo27_I", C::QX, true},       {"Tipo27_J", C::QX, true},
    {"Tipo27_K", C::QX, true},       {"Tipo27_L", C::QX, true},
    {"tipo27_M", C::QX, true},       {"W28", C::Kova, false},
    {"X28", C::Kova, false},         {"Y28", C::Kova, false},
    {"Z28", C::Kova, false},         {"B28", C::Pirel, true},
    {"C28", C::Pirel, true},         {"D28", C::Pirel, true},
    {"E28", C::Pirel, true},         {"F28", C::Pirel, true},
    {"Tipo29_M", C::QX, true},       {"tipo29_N", C::QX, true},
    {"tipo29_O", C::QX, true},       {"tipo29_P", C::QX, true},
    {"tipo29_Q", C::QX, true},       {"tipo29_R", C::QX, true},
    {"EdLoja", C::Pirel, true},      {"EdCNPJ", C::Pirel, true},
    {"EdIE30", C::Pirel, true},      {"EDIM30", C::Pirel, true},
    {"EdCPF", C::Pirel, true},       {"GIOF", C::Pirel, true},
    {"IOFNAO", C::Pirel, true},      {"IOFSIm", C::Pirel, true},
    {"Giss", C::Pirel, true},        {"DescNao", C::Pirel, true},
    {"DescSim", C::Pirel, true},     {"S51_cmc7", C::Pirel, true},
    {"N51_cmc7", C::Pirel, true},    {"EdBanco51", C::Pirel, true},
    {"EdValor51", C::Pirel, true},   {"Ano1_51", C::Pirel, true},
    {"Ano2_51", C::Pirel, true},     {"Ano3_51", C::Pirel, true},
    {"Ano4_51", C::Pirel, true},     {"EdData51", C::Pirel, true},
    {"EdVerso1_51", C::Pirel, true}, {"EdVerso2_51", C::Pirel, true},
    {"EdVerso3_51", C::Pirel, true}, {"EdTexto1_51", C::Pirel, true},
    {"EdTexto2_51", C::Pirel, true}, {"Texto60", C::Kova, false},
    {"Item60", C::QX, false},        {"Taxa60", C::Pirel, true},
};

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole program and
// lists the rows in table order.
std::span<const ModelLineRow> ModelLineTable() {
  return kRows;
}

// Only the argument the condition names is read. For example, Holds(Pirel, Pirel, false) is true
// and Holds(QX, Pirel, false) is false, since QX looks at the flag alone.
bool Holds(LineCondition condition, PrinterLine line, bool qx) {
  switch (condition) {
    case C::QX:
      return qx;
    case C::NotQX:
      return !qx;
    case C::Kova:
      return line == PrinterLine::Kova;
    case C::Pirel:
      return line == PrinterLine::Pirel;
  }
  // Reached only for a value outside the four enumerators, such as an integer cast to
  // LineCondition; such a condition never holds.
  return false;
}

}  // namespace talpex
