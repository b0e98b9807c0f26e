// The coupon and voucher commands ESC.01 to ESC.12, ESC.17 and ESC.19, whose
// records are in coupon_commands.cpp: the composers, rules and lists other
// pages and tests reach. The composers validate nothing: whatever the fields
// hold goes into the text, and the printer judges it.
#pragma once

#include <array>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

Composition Compose01(Fields& fields, ConsoleState& state);  // sell an item
Composition Compose02(Fields& fields, ConsoleState& state);  // discount on the last item
Composition Compose03(Fields& fields, ConsoleState& state);  // discount on the coupon
Composition Compose04(Fields& fields, ConsoleState& state);  // cancel an item
Composition Compose05(Fields& fields, ConsoleState& state);  // cancel the last coupon
Composition Compose06(Fields& fields, ConsoleState& state);  // move between payment methods
Composition Compose07(Fields& fields, ConsoleState& state);  // add to a non-fiscal accumulator
Composition Compose08(Fields& fields, ConsoleState& state);  // non-fiscal text
Composition Compose09(Fields& fields, ConsoleState& state);  // indicators
Composition Compose10(Fields& fields, ConsoleState& state);  // total the coupon
Composition Compose11(Fields& fields, ConsoleState& state);  // surcharge
Composition Compose12(Fields& fields, ConsoleState& state);  // close the coupon
Composition Compose17(Fields& fields, ConsoleState& state);  // open the fiscal coupon
Composition Compose19(Fields& fields, ConsoleState& state);  // open a voucher

void EdUnitarioExit(Fields& fields, ConsoleState& state);   // the unit-price rule
void SbDecimaisClick(Fields& fields, ConsoleState& state);  // 2 <-> 3 price decimals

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
