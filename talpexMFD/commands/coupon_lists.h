// The list builders of pages ESC.09 and ESC.10: "Aplicar" appends one entry
// to the list field the command sends, "Limpar" empties it.
#pragma once

#include <array>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// The printer's indicator messages as the combo box CBIndic09 lists them;
// entry n is indicator n.
inline constexpr std::array<std::string_view, 37> kIndicatorItems = {
    "(00) Sem Mensagem ", "(01) OPERADOR:",  "(02) SECAO:",    "(03) DEPTO:",      "(04) LOJA:",
    "(05) VENDEDOR:",     "(06) CLIENTE:",   "(07) GARCOM:",   "(08) MESA:",       "(09) APTO:",
    "(10) BALCAO:",       "(11) OP-CAIXA:",  "(12) VIAGEM:",   "(13) DRIVE THRU",  "(14) DELIVERY",
    "(15) SELF SERVICE",  "(16) ENTREGADOR", "(17) COMANDA",   "(18) GRUPO:",      "(19) VENDEUSE",
    "(20) REPRESENTANTE", "(21) CORRETOR",   "(22) MAITRE",    "(23) FUNCIONARIO", "(24) FUNC:",
    "(25) COOPERADO",     "(26) ATENDENTE",  "(27) RECEPCAO",  "(28) ASSOCIADO",   "(29) DOC:",
    "(30) VENCIMENTO:",   "(31) PARCELA:",   "(32) N.CARTAO:", "(33) N.PARCELAS:", "(34) N.BANCO:",
    "(35) N.AGENCIA:",    "(36) N.CHEQUE:",
};

// ESC.09: IndicatorList lives in EdIndicador09.
void BtAplicar09Click(Fields& fields, ConsoleState& state);

// ESC.10: PaymentList lives in EdFinaliza10.
void BtAplica10Click(Fields& fields, ConsoleState& state);

}  // namespace talpex
