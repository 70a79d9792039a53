// The ports descriptions of tools/portgen: one item a line (words separated by blanks, '#'
// starts a comment, "TEXT" may hold blanks, HEX "-" is no bytes, degrees decimal with north and
// east positive):
//
//   language CODE "NAME"                 a language; the tokens that follow are its own
//   token N "TEXT"                       token N (from 1) of the last language
//   mode N                               a graphic mode; the icons that follow are its own
//   icon ID HEX                          an icon of the last mode (its data bytes in hex)
//   group N TOKEN PARENT [icon=I]        group N (from 1, in order); PARENT 0 = principal
//   item N TOKEN PARENT [icon=I]         item N (from 1, in order) of the group PARENT
//   table TYPE ITEM                      a service data table of TYPE whose records the
//                                        item's services name (item-to-table entry)
//   common ID HEX                        a common data block
//   site KIND LAT,LON "NAME" [main=CODE] [range=R] [icon=DX,DY] [services=ITEM[:RECORD],...]
//                                        KIND port, poi, town, lake, tide, current, hut, start,
//                                        resort, park; codes from 1 in line order; RECORD the
//                                        1-based record of the item's table (none: offset 0)
//   data ITEM KIND HEX [ref=ITEM:RECORD] a record of the item's table with its data block
//   file ITEM "NAME"                     a record of the item's external file name table
//                                        (type 16)
//   tide SITE units=m|ft meridian=MIN datum=D levels=A,B,C,D const=ROW:AMPLITUDE:PHASE,...
//                                        a harmonic tide station block (kind 0, or 1 for
//                                        feet) in the record of the site's tide service (the
//                                        item of the type-13 table; a new record when it has
//                                        none): constituents in row order, absent rows with
//                                        amplitude 0
//   tide SITE ref=SITE meridian=MIN hw=MINUTES,RATIO,HEIGHT lw=MINUTES,RATIO,HEIGHT
//                                        a secondary block naming the reference site's record
//                                        ("-" for any float writes the missing-value bytes)
//   current SITE units=kn|kn100 meridian=MIN flood=DEG ebb=DEG datum=D
//           [form=reversing|rotary8|rotary12] const=ROW:AMPLITUDE:PHASE,... [const2=...] [datum2=D]
//                                        a harmonic current station block in the record of the
//                                        site's current service (type-14 table): flood
//                                        direction at bytes 20-23, ebb at 36-39, the datum at
//                                        40-43, then the pairs (a second datum and set for the
//                                        two-component forms); kn100 is unit code 2
//   current SITE ref=SITE meridian=MIN offsets=T1,T2,T3,T4 ratios=R1,R2 [dirs=D1,D2]
//                                        a secondary current block (offsets in minutes: slack
//                                        before flood, maximum flood, slack before ebb,
//                                        maximum ebb; ratios flood, ebb; directions at 44, 60)
//   batide SITE units=m|ft meridian=MIN levels=MHWS,MHWN,MLWN,MLWS mean=Z0 m2=G,H s2=G,H k1=G,H o1=G,H
//           [f4=G,H] [f6=G,H] [monthly=H1,...,H12]
//                                        an Admiralty standard port (kind 0x80, 0x81 in feet):
//                                        88 bytes, or 84 + 4 x the monthly heights given
//   batide SITE seasonal units=.. meridian=.. levels=.. mean=V,... m2=G1/G2/...,H1/H2/... ...
//                                        the seasonal form (kind 0x90): fields of a count byte
//                                        and its values; no monthly= leaves field 14 out
//   batide SITE ref=SITE times=HW1,DHW1,HW2,DHW2,LW1,DLW1,LW2,DLW2 heights=DHWS,DHWN,DLWN,DLWS
//           [seasonal=S1,...,S12]         an Admiralty secondary port (kind 0x88: time
//                                        differences varying with the standard event's time)
//   bastream SITE ref=SITE meridian=MIN hours=H:DIR:SPRING:NEAP,...
//                                        an Admiralty tidal stream (kind 0x20, type-14 table)
//                                        of 13 hourly groups -6..+6 referring to the tide
//                                        station of site ref in the type-13 table
//
#pragma once

#include <istream>
#include <string>

#include "support/ports_writer.h"

// Reads a description; FALSE with the line and the reason when it is not one.
bool TEST_PortsParse(std::istream& in, TEST_PortsImage* image, int* line, std::string* reason);
