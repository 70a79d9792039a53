// The link's own settings menus: "Vectro Settings" under "Accessories" (submenu "Vectro") with
// "Vectro Navigation" ("SINE") and, while a motor is linked, "Auto upload Data" ("SIAU"), and the
// "Arrival Mode" selector ("SINC"), whose fourth choice exists only while "STIF" is set.
#include "accessories/motor/t_vectro_int.h"
#include "base/menu_priority.h"
#include "core/store/h_language.h"
#include "ui/menu/menu_texts.h"

namespace {

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Vectro_Settings, "Vectro Settings");
TEXT(Vectro, "Vectro");
TEXT(Vectro_Navigation, "Vectro Navigation");
TEXT(Auto_Upload_Data, "Auto upload Data");
TEXT(Arrival_Mode, "Arrival Mode");
TEXT(Off_Text, "Off");
TEXT(On_Text, "On");
TEXT(Keepfix, "Keepfix");
TEXT(AutoPilot, "AutoPilot");
TEXT(Auto_Deploy_Brask, "Auto Deploy Brask");
#undef TEXT

const DB_TEXT_TABLE s_aChoices[] = {Vectro_Settings};
const DB_TEXT_TABLE s_aNames[] = {Vectro};
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_TABLE s_aArrival[] = {Off_Text, Keepfix, AutoPilot, Auto_Deploy_Brask};
const U32 s_au32Arrival[] = {QZOPT_ENDWITH_STOP, QZOPT_ENDWITH_KEEPFIX, QZOPT_ENDWITH_AUTOPILOT,
                             QZOPT_ENDWITH_BRASK_DEPLOY};

const T_VECTRO_SEAMS& S(void) { return T_VECTRO_Seams(); }

}  // namespace

void T_VECTRO_vRegisterSettingsMenus(BOOLEAN bLinked) {
  S().U_MENU_bRegisterMainSubMenu(Vectro_Settings, menu_text::Accessories, MENU_VECTRO, s_aChoices, s_aNames, nullptr,
                                  1, M_BASIC);
  S().U_MENU_bRegisterSubMenuSelectorMenu(Vectro_Navigation, Vectro, nullptr, MENU_VECTRO_NAVIGATION, FCID("SINE"), 2,
                                          s_aOffOn, s_au32OffOn, M_BASIC);
  if (bLinked) {
    S().U_MENU_bRegisterSubMenuSelectorMenu(Auto_Upload_Data, Vectro, nullptr, MENU_VECTRO_AUTO_UPLOAD, FCID("SIAU"),
                                            2, s_aOffOn, s_au32OffOn, M_BASIC);
  } else {
    S().U_MENU_bUnregisterSubMenuItem(Vectro, Auto_Upload_Data);
  }
}

void T_VECTRO_vRemoveSettingsMenus(void) {
  S().U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_Navigation);
  S().U_MENU_bUnregisterMainMenuItem(Vectro_Settings, menu_text::Accessories);
}

void T_VECTRO_vRegisterArrivalMenu(BOOLEAN bWithAnchor) {
  S().U_MENU_bUnregisterSubMenuItem(Vectro, Arrival_Mode);
  S().U_MENU_bRegisterSubMenuSelectorMenu(Arrival_Mode, Vectro, nullptr, MENU_VECTRO_NAVCOMPLETE, FCID("SINC"),
                                          bWithAnchor ? 4 : 3, s_aArrival, s_au32Arrival, M_BASIC);
}
