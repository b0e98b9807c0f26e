// The capture page: block-wise readings into the day's capture file.
#include "capture/capture_page.h"
#include "commands/registry.h"
#include "page/field_builders.h"

namespace talpex {
namespace {

using namespace fields;

// The selection panel. The capture view (Memosn) and its way back (BtVolta)
// belong to the window: an on-line reading of ESC.15 or ESC.16 shows them
// over its own page.
constexpr FieldSpec kPage65[] = {
    Group("Panelsn"),
    InGroup(Group("GrupoLeitura", " Selecione o tipo de Leitura "), "Panelsn"),
    Radio("SN1", "Leitura X", "GrupoLeitura", true),
    Radio("SN2", "Leitura da Memória Fiscal por Redução", "GrupoLeitura"),
    Radio("SN3", "Leitura da Memória Fiscal por Data", "GrupoLeitura"),
    Radio("SN4", "Reprodução da Fita-Detalhe por COO", "GrupoLeitura"),
    Radio("SN5", "Reprodução da Fita-Detalhe por Data", "GrupoLeitura"),
    InGroup(Group("GrupoSelecao", " Seleção "), "Panelsn"),
    InGroup(Masked("EdSnIni", "Inicial", "", "", 0), "GrupoSelecao"),
    InGroup(Masked("EdSnFim", "Final", "", "", 0), "GrupoSelecao"),
    Check("SnSimplicado", "Simplificado", false, "Panelsn"),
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
