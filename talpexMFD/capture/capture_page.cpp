// The capture page: block-wise readings into the day's capture file.
#include "../composer/registry.h"

namespace talpex {
namespace {

using K = FieldKind;

// The panel Panelsn holds both titled frames and the check box, and every radio button names
// GrupoLeitura as its frame. SN1 is the only button given "1". Memosn and BtVolta sit outside the
// panel with kHidden.
constexpr FieldSpec kCaptura[] = {
    {"Panelsn", K::Group},
    {"GrupoLeitura", K::Group, " Selecione o tipo de Leitura ", "", 0, "", "Panelsn"},
    {"SN1", K::Radio, "Leitura X", "1", 0, "", "GrupoLeitura"},
    {"SN2", K::Radio, "Leitura da Memória Fiscal por Redução", "", 0, "", "GrupoLeitura"},
    {"SN3", K::Radio, "Leitura da Memória Fiscal por Data", "", 0, "", "GrupoLeitura"},
    {"SN4", K::Radio, "Reprodução da Fita-Detalhe por COO", "", 0, "", "GrupoLeitura"},
    {"SN5", K::Radio, "Reprodução da Fita-Detalhe por Data", "", 0, "", "GrupoLeitura"},
    {"GrupoSelecao", K::Group, " Seleção ", "", 0, "", "Panelsn"},
    {"EdSnIni", K::MaskEdit, "Inicial", "", 0, "", "GrupoSelecao"},
    {"EdSnFim", K::MaskEdit, "Final", "", 0, "", "GrupoSelecao"},
    {"SnSimplicado", K::Check, "Simplificado", "", 0, "", "Panelsn"},
    {.name = "Memosn", .kind = K::Memo, .readOnly = true, .flags = kHidden},
    {.name = "BtVolta",
     .kind = K::Button,
     .label = "Selecionar outro tipo de Leitura",
     .flags = kHidden},
};

// One page, number 65, built from kCaptura alone.
constexpr CommandPage kPages[] = {
    {65, kCaptura},
};

}  // namespace

// Returns a span over static storage, so the caller may keep it for as long as the program runs.
std::span<const CommandPage> CaptureCommands() {
  return kPages;
}

}  // namespace talpex
