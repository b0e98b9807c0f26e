// The capture page: block-wise readings into the day's capture file.
#include "capture/capture_page.h"
#include "commands/registry.h"

namespace talpex {
namespace {

using K = FieldKind;

// The selection panel. The capture view (Memosn) and its way back (BtVolta)
// belong to the window: an on-line reading of ESC.15 or ESC.16 shows them
// over its own page.
constexpr FieldSpec kPage65[] = {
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
};

constexpr Handler kHandlers65[] = {
    {"SN1", Event::Click, SN1Click},         {"SN2", Event::Click, SN1Click},
    {"SN3", Event::Click, SN1Click},         {"SN4", Event::Click, SN1Click},
    {"SN5", Event::Click, SN1Click},         {"EdSnIni", Event::Enter, EdSnIniEnter},
    {"EdSnFim", Event::Enter, EdSnIniEnter}, {"EdSnIni", Event::Exit, EdSnIniExit},
    {"EdSnFim", Event::Exit, EdSnFimExit},   {"BtVolta", Event::Click, BtVoltaClick},
};

constexpr CommandPage kPages[] = {
    {.number = 65,
     .fields = kPage65,
     .compose = Compose65,
     .handlers = kHandlers65,
     .selector = {"TabSheets", "SNSN", "", kSendButton, {"SN1", "SN2", "SN3"}, kCancelOnSelect}},
};

}  // namespace

std::span<const CommandPage> CaptureCommands() {
  return kPages;
}

}  // namespace talpex
