// The navigation area's one table of neighbours as a test fills it: each fixture or double adds
// the members it answers for and takes them away again; members left null keep the real
// neighbours.
#pragma once

#include "nav/nav_seams.h"

NAV_SEAMS& TEST_NAV_Seams(void);
// Hands the table in (again) after a fixture changed it.
void TEST_NAV_vApplySeams(void);
// Every member null and the real neighbours in force.
void TEST_NAV_vResetSeams(void);
// The non-null members of part put into the table, which is handed in.
void TEST_NAV_vAddSeams(const NAV_SEAMS& part);
// The members that part sets made null again (the real neighbours), the table handed in.
void TEST_NAV_vDropSeams(const NAV_SEAMS& part);
