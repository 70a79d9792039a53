// The ICC profile report: apart from the check, since it writes through the unit's host file
// system, which a program linking the decoder alone (j2kdec) need not link.
#include <cstdio>

#include "board/host/hostfs.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_icc.h"

namespace {

// Produces a readable dump of an ICC profile in a log file. JP2_ICC_Parse opens the log, lets
// JP2_ICC_Check validate the profile and fill the header structure, and prints the fields from
// that structure. The tag table is then read directly from the profile bytes, after its own bounds
// test. The small helpers turn signatures into characters or descriptive names, and each return
// taken once the log is open closes it.
constexpr U32 s_tagTable = JP2_ICC_TAG_TABLE;
constexpr U32 s_tagSize = JP2_ICC_TAG_SIZE;

// The four bytes of a signature, first byte first, for "%c%c%c%c".
int s_byte(U32 value, int index) { return static_cast<int>((value >> (24 - 8 * index)) & 0xFF); }

// The check does not limit the device class, so an unlisted value can arrive here and needs the
// fallback text.
const char* s_className(U32 deviceClass) {
  if (deviceClass == JP2_ICC_Signature("scnr")) return "Input Device";
  if (deviceClass == JP2_ICC_Signature("mntr")) return "Display Device";
  if (deviceClass == JP2_ICC_Signature("prtr")) return "Output Device";
  if (deviceClass == JP2_ICC_Signature("link")) return "DeviceLink";
  if (deviceClass == JP2_ICC_Signature("spac")) return "ColorSpace Conversion";
  if (deviceClass == JP2_ICC_Signature("abst")) return "Abstract";
  if (deviceClass == JP2_ICC_Signature("nmcl")) return "Named Color";
  return "Unknown";
}

// Zero is reported apart from an unlisted signature; the check does not look at this field, so
// either can occur.
const char* s_platformName(U32 platform) {
  if (platform == 0) return "None specified";
  if (platform == JP2_ICC_Signature("APPL")) return "Apple Computer, Inc.";
  if (platform == JP2_ICC_Signature("MSFT")) return "Microsoft Corporation";
  if (platform == JP2_ICC_Signature("SGI ")) return "Silicon Graphics, Inc";
  if (platform == JP2_ICC_Signature("SUNW")) return "Sun Microsystems, Inc";
  if (platform == JP2_ICC_Signature("TGNT")) return "Taligent, Inc";
  return "error - unrecognised signature";
}

// Names just the seven tags that the check searches for. Others give an empty string rather than
// null, because the result goes straight to a %s.
const char* s_tagName(U32 tag) {
  if (tag == JP2_ICC_Signature("rTRC")) return "Red TRC";
  if (tag == JP2_ICC_Signature("gTRC")) return "Green TRC";
  if (tag == JP2_ICC_Signature("bTRC")) return "Blue TRC";
  if (tag == JP2_ICC_Signature("kTRC")) return "Gray TRC";
  if (tag == JP2_ICC_Signature("rXYZ")) return "Red Colorant";
  if (tag == JP2_ICC_Signature("gXYZ")) return "Green Colorant";
  if (tag == JP2_ICC_Signature("bXYZ")) return "Blue Colorant";
  return "";
}

// A signature as text without its trailing blanks.
void s_signatureText(U32 value, char (&text)[5]) {
  for (int i = 0; i < 4; i++) text[i] = static_cast<char>(s_byte(value, i));
  text[4] = '\0';
  // Works back from the end and stops at the first character that is not a blank: "XYZ " becomes
  // "XYZ", while "GRAY" keeps its four characters and relies on the terminator set above.
  for (int i = 3; i >= 0 && text[i] == ' '; i--) text[i] = '\0';
}

}  // namespace

int JP2_ICC_Parse(const U8* profile, U32 length) {
  // Opened before the check, so a refused profile still empties an earlier log.
  FILE* file = HOSTFS_fopen("log.txt", "w");
  JP2_ICC_Header h{};
  U32 restricted = 0, channels = 0;
  int result = JP2_ICC_Check(&h, profile, length, &restricted, &channels);
  // Tested only after the check, so a log that cannot be opened does not alter the result: a good
  // profile then returns JP2_OK with no report written.
  if (file == nullptr) return result;
  if (result != JP2_OK) {
    fclose(file);
    return result;
  }
  char space[5], pcs[5];
  s_signatureText(h.colour_space, space);
  s_signatureText(h.connection_space, pcs);
  fprintf(file, "\nParsing ICC Profile Header\n");
  fprintf(file, "--------------------------\n");
  fprintf(file, "Profile Size      : %ld\n", static_cast<long>(h.size));
  fprintf(file, "CMM Type signature: %ld\n", static_cast<long>(h.cmm_type));
  // Each version byte is printed in decimal, so 0x02400000 appears as 02.64.00.00.
  fprintf(file, "Profile Version   : %02d.%02d.%02d.%02d\n", s_byte(h.version, 0), s_byte(h.version, 1),
          s_byte(h.version, 2), s_byte(h.version, 3));
  fprintf(file, "Device/Profile    : 0x%08lx (%s)\n", static_cast<unsigned long>(h.device_class),
          s_className(h.device_class));
  fprintf(file, "Colour Space      : '%s'\n", space);
  fprintf(file, "PCS               : '%s'\n", pcs);
  // The header holds year, month, day; the indices run backwards to print the day first.
  fprintf(file, "Created           : %02d/%02d/%4d at %02d:%2d:%2d\n", h.date[2], h.date[1], h.date[0], h.date[3],
          h.date[4], h.date[5]);
  fprintf(file, "Profile File Sig  : 0x%08lx\n", static_cast<unsigned long>(h.signature));
  fprintf(file, "Primary Platform  : %s\n", s_platformName(h.platform));
  fprintf(file, "Profile Flags     : 0x%08lx\n", static_cast<unsigned long>(h.flags));
  fprintf(file, "Device Man.       : %c%c%c%c\n", s_byte(h.manufacturer, 0), s_byte(h.manufacturer, 1),
          s_byte(h.manufacturer, 2), s_byte(h.manufacturer, 3));
  fprintf(file, "Device Model      : %c%c%c%c\n", s_byte(h.model, 0), s_byte(h.model, 1), s_byte(h.model, 2),
          s_byte(h.model, 3));
  fprintf(file, "Device Attribute  : 0x%08lx 0x%08lx\n", static_cast<unsigned long>(h.attributes[0]),
          static_cast<unsigned long>(h.attributes[1]));
  fprintf(file, "Rendering Intent  : 0x%08lx\n", static_cast<unsigned long>(h.intent));
  // These are raw signed 16.16 fixed-point words, printed unscaled: 1.0 appears as 65536.
  fprintf(file, "XYZ Number        : (%ld, %ld, %ld)\n", static_cast<long>(static_cast<S32>(h.illuminant[0])),
          static_cast<long>(static_cast<S32>(h.illuminant[1])), static_cast<long>(static_cast<S32>(h.illuminant[2])));
  fprintf(file, "Profile Creator   : '%c%c%c%c'\n", s_byte(h.creator, 0), s_byte(h.creator, 1), s_byte(h.creator, 2),
          s_byte(h.creator, 3));
  fprintf(file, "Profile ID        : 0x%02x%02x%02x%02x%02x%02x%02x%02x 0x%02x%02x%02x%02x%02x%02x%02x%02x\n", h.id[0],
          h.id[1], h.id[2], h.id[3], h.id[4], h.id[5], h.id[6], h.id[7], h.id[8], h.id[9], h.id[10], h.id[11], h.id[12],
          h.id[13], h.id[14], h.id[15]);
  fprintf(file, "\nParsing ICC Profile Tag Table\n");
  fprintf(file, "-----------------------------\n");
  U32 tags = 0;
  // The check measures the table only for restricted candidates, so it must be measured here
  // before the loop reads it. A 128-byte display profile can pass the check yet has no table at
  // all. The header part is already in the log by then.
  if (!JP2_ICC_Tag_Table_Fits(profile, length, &tags)) {
    fclose(file);
    return JP2_ERR_ICC;
  }
  for (U32 i = 0; i < tags; i++) {
    // Entry i starts at 132 + 12 * i, so entry 2 is at 156; the test above guarantees that its 12
    // bytes are present.
    const U8* entry = profile + s_tagTable + 4 + s_tagSize * i;
    U32 tag = JP2_ICC_U32(entry);
    // Held in 64 bits so that the last byte position cannot wrap. Offset 300 with size 20 prints
    // as 300 -> 319, and size 0 prints an end one below the start. The values are only printed,
    // never followed.
    S64 offset = JP2_ICC_U32(entry + 4);
    S64 size = JP2_ICC_U32(entry + 8);
    fprintf(file, "Tag %4ld : 0x%08lx (%5lld -> %5lld)  %s\n", static_cast<long>(i), static_cast<unsigned long>(tag),
            static_cast<long long>(offset), static_cast<long long>(offset + size - 1), s_tagName(tag));
  }
  fclose(file);
  return JP2_OK;
}
