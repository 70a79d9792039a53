// JP2 file boxes. Every box is read through the read cache; a box's contents are its length
// less its 8- or 16-byte header, and nothing a box claims is read or sized before the bytes
// it stands on are known to be there.
#include "jp2/stream/jp2_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_format.h"
#include "jp2/stream/jp2_icc.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"

// Walks the boxes of a JP2 input, keeps what they hold in the decoder handle and builds the map
// from codestream components to output channels. JP2_File_Check_Format recognises the input and
// gives the position after the file type box. JP2_File_Read_To_Codestream_Box parses the header
// superbox, records where metadata lies and stops at the codestream;
// JP2_File_Read_Additional_Boxes resumes behind it from the last box noted in the handle.
// JP2_File_Build_Component_Map combines the colour, palette, mapping and channel definition data,
// so it needs the header superbox read first. JP2_File_Release frees what the readers allocated.
const U8 pucSignatureBox[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const U8 pucJP2_UUID_IPTC[16] = {0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23,
                                 0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38};

namespace {

// A box header read at offset.
struct Box {
  // Offset and length are 64 bits wide so that their sum cannot wrap before it is compared with a
  // limit.
  U64 offset;
  U64 length;  // whole box; 0: it runs to the end of the input
  U32 header;  // 8 or 16
  U32 type;
};

// s_readBoxHeader's answer when no byte of a header is there (the input ended).
constexpr int s_noBox = 1;

// Joins the bytes most significant first, whatever the host's byte order: 00 00 00 0C gives 12.
U32 s_be32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// Reads the header of the box at offset inside an enclosing box that ends at limit (a
// top-level box: limit is the end of the 32-bit input, bounded false). A length of 0 runs
// to the enclosing box's end (to the input's end at the top level). -50 for a header cut
// short, -35 for a length beyond 32 bits, -19 for a length that cannot hold the header or
// a box running past its superbox.
int s_readBoxHeader(JP2_Cache* cache, U64 offset, U64 limit, bool bounded, Box* box) {
  *box = Box{offset, 0, 8, 0};
  // s_noBox is not JP2_OK, so a caller that treats the end of the input differently from a failure
  // has to test for it before the general error test.
  if (offset >= JP2_INPUT_LIMIT) return s_noBox;
  // Bounded callers enter with offset below limit, so the subtraction cannot wrap.
  if (bounded && limit - offset < 8) return JP2_ERR_CODESTREAM;
  U8 bytes[8];
  U32 count = 0;
  int result = JP2_Cache_Read(cache, static_cast<U32>(offset), 8, &count, bytes);
  if (result != JP2_OK) return result;
  if (count == 0) return s_noBox;
  if (count < 8) return JP2_ERR_INPUT_ENDED;
  U32 lbox = s_be32(bytes);
  box->type = s_be32(bytes + 4);
  // A first word of 1 puts the length into the eight bytes after the type, which makes the header
  // 16 bytes long. The length counts from the start of the box, so a value under 16 could not even
  // hold the header.
  if (lbox == 1) {
    if (bounded && limit - offset < 16) return JP2_ERR_CODESTREAM;
    // The second read is left out when its position lies beyond the 32-bit input. count then still
    // holds 8 from the first read, which is why the test below looks at the position again.
    result =
        offset + 8 < JP2_INPUT_LIMIT ? JP2_Cache_Read(cache, static_cast<U32>(offset + 8), 8, &count, bytes) : JP2_OK;
    if (result != JP2_OK) return result;
    if (offset + 8 >= JP2_INPUT_LIMIT || count < 8) return JP2_ERR_INPUT_ENDED;
    if (s_be32(bytes) != 0) return JP2_ERR_UNSUPPORTED;
    box->header = 16;
    box->length = s_be32(bytes + 4);
    if (box->length < 16) return JP2_ERR_CODESTREAM;
  } else if (lbox == 0) {
    // In a bounded superbox an open length becomes a real one of at least 8, so callers see a
    // length of 0 only from an unbounded walk.
    box->length = bounded ? limit - offset : 0;
  } else if (lbox < 8) {
    // The values 2 to 7 end here. Refusing them also keeps the walks moving, since a non-zero
    // length that is returned advances them by at least 8 bytes.
    return JP2_ERR_CODESTREAM;
  } else {
    box->length = lbox;
  }
  if (box->length != 0 && offset + box->length > JP2_INPUT_LIMIT) return JP2_ERR_UNSUPPORTED;
  if (bounded && offset + box->length > limit) return JP2_ERR_CODESTREAM;
  return JP2_OK;
}

// Typed reads inside a box: the box ending early is -50.
int s_u8(JP2_Cache* cache, U64 at, U8* value) {
  // The position is tested before the cast, which would wrap a larger value round to the start of
  // the input. Only a short read is translated; other errors, such as a failed allocation, pass
  // unchanged because some callers treat them differently.
  if (at >= JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  int result = JP2_Cache_Read_UChar(cache, static_cast<U32>(at), value);
  return result == JP2_ERR_SHORT_READ ? JP2_ERR_INPUT_ENDED : result;
}

int s_u16(JP2_Cache* cache, U64 at, U16* value) {
  if (at >= JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  int result = JP2_Cache_Read_UShort(cache, static_cast<U32>(at), value);
  return result == JP2_ERR_SHORT_READ ? JP2_ERR_INPUT_ENDED : result;
}

int s_u32(JP2_Cache* cache, U64 at, U32* value) {
  if (at >= JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  int result = JP2_Cache_Read_ULong(cache, static_cast<U32>(at), value);
  return result == JP2_ERR_SHORT_READ ? JP2_ERR_INPUT_ENDED : result;
}

// -50 unless the byte at (the last byte a box or table claims) is there.
int s_present(JP2_Cache* cache, U64 at) {
  // One read at the far end shows that the whole extent is there. The box readers do this before
  // they allocate, so a false length cannot size a block.
  U8 byte = 0;
  return s_u8(cache, at, &byte);
}

// Reads count bytes at offset in full: -50 when fewer arrive.
int s_bytes(JP2_Cache* cache, U64 at, U32 count, U8* destination) {
  // A count of 0 succeeds without touching the cache; a palette box with no columns takes this
  // way.
  if (count == 0) return JP2_OK;
  if (at + count > JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  U32 got = 0;
  int result = JP2_Cache_Read(cache, static_cast<U32>(at), count, &got, destination);
  if (result != JP2_OK) return result;
  return got < count ? JP2_ERR_INPUT_ENDED : JP2_OK;
}

// The colour box ("colr").
int s_readColr(JP2_Decomp* d, U64 at, U64 size) {
  JP2_Cache* cache = d->cache;
  U8 meth = 0, prec = 0, approx = 0;
  // The contents are method, precedence and approximation, one byte each, then a 4-byte colour
  // code or an ICC profile. Size is tested in steps because the error depends on the method: with
  // 2 bytes an ICC method is a colour space error, another method an ended input.
  if (size < 1) return JP2_ERR_INPUT_ENDED;
  int result = s_u8(cache, at, &meth);
  if (result != JP2_OK) return result;
  bool icc = (meth == 2 || meth == 3);
  if (icc && size <= 2) return JP2_ERR_COLOUR_SPACE;  // no room for a profile
  if (size < 3) return JP2_ERR_INPUT_ENDED;
  if ((result = s_u8(cache, at + 1, &prec)) != JP2_OK || (result = s_u8(cache, at + 2, &approx)) != JP2_OK)
    return result;
  JP2_CSpec_Entry entry{};
  // Grey stays in place for methods other than 1, 2 and 3; such a box still joins the list with
  // its own precedence.
  entry.code = JP2_COLOUR_GREY;
  entry.precedence = prec;
  entry.approximation = approx;
  if (meth == 1) {
    U32 enumcs = 0;
    if (size < 7) return JP2_ERR_INPUT_ENDED;
    if ((result = s_u32(cache, at + 3, &enumcs)) != JP2_OK) return result;
    switch (enumcs) {
      case 16:
        entry.code = JP2_COLOUR_SRGB;
        break;
      case 17:
        entry.code = JP2_COLOUR_GREY;
        break;
      case 18:
        entry.code = JP2_COLOUR_SYCC;
        break;
      case 12:
        entry.code = JP2_COLOUR_CMYK;
        break;
      case 14: {
        entry.code = JP2_COLOUR_CIELAB;
        // 35 is 3 + 4 + 7 * 4: the seven values start at byte 7 and the last, at byte 31, ends
        // with the box. A box of another size takes the default ranges and is marked by
        // lab_defaults.
        if (size == 35) {
          U32* values[7] = {&entry.lab.rl, &entry.lab.ol, &entry.lab.ra, &entry.lab.oa,
                            &entry.lab.rb, &entry.lab.ob, &entry.lab.il};
          for (U32 i = 0; i < 7; i++) {
            if ((result = s_u32(cache, at + 7 + 4 * i, values[i])) != JP2_OK) return result;
          }
        } else {
          // The offsets follow from the depths of components 1 and 2, known after SIZ.
          entry.lab = JP2_LAB{100, 0, 170, 0, 200, 0, 0x00443530};
          entry.lab_defaults = 1;
        }
        break;
      }
      default:
        // A code not listed above is recorded as grey, with this fixed precedence and
        // approximation in place of the box's own.
        entry.code = JP2_COLOUR_GREY;
        entry.precedence = 128;
        entry.approximation = 4;
        break;
    }
  } else if (icc) {
    // Three bytes go before the profile. A box of exactly 3 bytes gives an ICC entry with a null
    // profile of length 0.
    U64 length = size - 3;
    if ((result = s_present(cache, at + size - 1)) != JP2_OK) return result;
    entry.code = JP2_COLOUR_ICC;
    if (length > 0) {
      // The block is twice as long as the profile; the bytes read fill the first half and
      // profile_length counts only those.
      entry.profile = static_cast<U8*>(JP2_Memory_Alloc(d->memory, 2 * length));
      if (entry.profile == nullptr) return JP2_ERR_MEMORY;
      entry.profile_length = static_cast<U32>(length);
      if ((result = s_bytes(cache, at + 3, entry.profile_length, entry.profile)) != JP2_OK) {
        JP2_Memory_Free(d->memory, &entry.profile);
        return result;
      }
    }
  }
  // The profile passes to the list here. JP2_File_CSpec_Add frees it when it cannot allocate, and
  // a profile that fails the ICC check already lies in the list, so freeing it here on an error
  // would free it twice.
  result = JP2_File_CSpec_Add(d, &d->cspec, &entry);
  return result;
}

// The palette box (the first one only).
int s_readPclr(JP2_Decomp* d, U64 at, U64 size) {
  // d->palette is set only at the very end, so a palette box that fails to read does not count as
  // the first one.
  if (d->palette != nullptr) return JP2_OK;
  JP2_Cache* cache = d->cache;
  U16 ne = 0;
  U8 npc = 0;
  int result = JP2_OK;
  if (size < 3) return JP2_ERR_INPUT_ENDED;
  if ((result = s_u16(cache, at, &ne)) != JP2_OK || (result = s_u8(cache, at + 2, &npc)) != JP2_OK) return result;
  if (size < 3ull + npc) return JP2_ERR_INPUT_ENDED;
  U8 b[256];
  if ((result = s_bytes(cache, at + 3, npc, b)) != JP2_OK) return result;
  U32 rowBytes = 0;
  for (U32 i = 0; i < npc; i++) {
    // The low seven bits hold the depth less one and the top bit the sign: 0x07 means 8 bits
    // unsigned, 0x8B means 12 bits signed. Entries are stored as U32, hence the limit of 32.
    U32 depth = (b[i] & 0x7F) + 1u;
    if (depth > 32) return JP2_ERR_UNSUPPORTED;
    // Each value takes whole bytes: depths of 8, 8 and 12 make a row of 1 + 1 + 2 = 4 bytes.
    rowBytes += (depth + 7) / 8;
  }
  U64 entriesAt = at + 3 + npc;
  // For 256 entries in three 8-bit columns the box must hold 3 + 3 + 256 * 3 = 774 bytes. A longer
  // box is accepted and the rest ignored.
  if (3ull + npc + static_cast<U64>(ne) * rowBytes > size) return JP2_ERR_INPUT_ENDED;
  if ((result = s_present(cache, at + size - 1)) != JP2_OK) return result;
  // One block: the record, depths, signed flags, column pointers, then the columns.
  U64 depthAt = sizeof(JP2_Palette);
  // The offsets are worked out before the allocation. The areas for pointers and U32 values are
  // aligned, the two byte arrays need no alignment. As the record comes first, d->palette is also
  // the address that frees the whole block.
  JP2_Memory_Align(&depthAt);
  U64 signedAt = depthAt + npc;
  U64 pointersAt = signedAt + npc;
  JP2_Memory_Align(&pointersAt);
  U64 columnsAt = pointersAt + sizeof(U32*) * npc;
  JP2_Memory_Align(&columnsAt);
  // Every entry takes 4 bytes here whatever its depth, so the 256 by 3 palette needs 3072 bytes
  // for its columns.
  U64 total = columnsAt + 4ull * ne * npc;
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(d->memory, total));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Palette* palette = new (block) JP2_Palette{};
  palette->num_entries = ne;
  palette->num_columns = npc;
  palette->depth = block + depthAt;
  palette->is_signed = block + signedAt;
  palette->entries = reinterpret_cast<U32**>(block + pointersAt);
  for (U32 i = 0; i < npc; i++) {
    palette->depth[i] = static_cast<U8>((b[i] & 0x7F) + 1);
    palette->is_signed[i] = (b[i] & 0x80) != 0 ? 1 : 0;
    // The input stores the palette row by row, memory holds it column by column: column i starts 4
    // * ne * i bytes into the area, and the loop below transposes.
    palette->entries[i] = reinterpret_cast<U32*>(block + columnsAt + 4ull * ne * i);
  }
  // npc is one byte and a depth is at most 32 bits, so the longest row is 255 * 4 = 1020 bytes.
  U8 row[256 * 4];
  for (U32 e = 0; e < ne && result == JP2_OK; e++) {
    result = s_bytes(cache, entriesAt + static_cast<U64>(e) * rowBytes, rowBytes, row);
    const U8* p = row;
    for (U32 i = 0; i < npc && result == JP2_OK; i++) {
      U32 bytes = (palette->depth[i] + 7u) / 8;
      U32 value = 0;
      // Bytes are joined most significant first. A signed value keeps its raw bits without sign
      // extension; is_signed only marks the column.
      for (U32 k = 0; k < bytes; k++) value = (value << 8) | p[k];
      palette->entries[i][e] = value;
      p += bytes;
    }
  }
  if (result != JP2_OK) {
    JP2_Memory_Free(d->memory, &block);
    return result;
  }
  d->palette = palette;
  return JP2_OK;
}

// The component mapping box (the first one only).
int s_readCmap(JP2_Decomp* d, U64 at, U64 size) {
  // The flag decides, not the pointer: a mapping box without entries leaves cmap null and still
  // counts as the first one.
  if (d->has_cmap) return JP2_OK;
  // An entry is a 16-bit component, a mapping type byte and a palette column byte. Left-over bytes
  // are ignored: 14 bytes give 3 entries.
  U64 count = size / 4;
  int result = JP2_OK;
  if (count > 0) {
    if ((result = s_present(d->cache, at + size - 1)) != JP2_OK) return result;
    d->cmap = static_cast<JP2_Cmap_Entry*>(JP2_Memory_Alloc(d->memory, count * sizeof(JP2_Cmap_Entry)));
    if (d->cmap == nullptr) return JP2_ERR_MEMORY;
  }
  for (U64 i = 0; i < count && result == JP2_OK; i++) {
    U8 bytes[4];
    result = s_bytes(d->cache, at + 4 * i, 4, bytes);
    d->cmap[i] = JP2_Cmap_Entry{static_cast<U32>((bytes[0] << 8) | bytes[1]), bytes[2], bytes[3]};
  }
  if (result != JP2_OK) {
    JP2_Memory_Free(d->memory, &d->cmap);
    return result;
  }
  // Count and flag are set only once all entries are in, so after a failed read the table does not
  // count as present.
  d->cmap_count = static_cast<U32>(count);
  d->has_cmap = 1;
  return JP2_OK;
}

// The channel definition box (the first one only).
int s_readCdef(JP2_Decomp* d, U64 at, U64 size) {
  if (d->has_cdef) return JP2_OK;
  U16 n = 0;
  if (size < 2) return JP2_ERR_INPUT_ENDED;
  int result = s_u16(d->cache, at, &n);
  if (result != JP2_OK) return result;
  // The 16-bit count is followed by 6 bytes per entry, so 4 channels need 26 bytes. Bytes beyond
  // the claimed entries are tolerated.
  if (2 + 6ull * n > size) return JP2_ERR_INPUT_ENDED;
  if (n > 0) {
    if ((result = s_present(d->cache, at + 2 + 6ull * n - 1)) != JP2_OK) return result;
    d->cdef = static_cast<JP2_Cdef_Entry*>(JP2_Memory_Alloc(d->memory, n * sizeof(JP2_Cdef_Entry)));
    if (d->cdef == nullptr) return JP2_ERR_MEMORY;
  }
  for (U32 i = 0; i < n && result == JP2_OK; i++) {
    U8 bytes[6];
    result = s_bytes(d->cache, at + 2 + 6ull * i, 6, bytes);
    d->cdef[i] =
        JP2_Cdef_Entry{static_cast<U32>((bytes[0] << 8) | bytes[1]), static_cast<U32>((bytes[2] << 8) | bytes[3]),
                       static_cast<U32>((bytes[4] << 8) | bytes[5])};
  }
  if (result != JP2_OK) {
    JP2_Memory_Free(d->memory, &d->cdef);
    return result;
  }
  // A box with a count of 0 still sets the flag, and the map is then built as one with
  // definitions, in which no component becomes a colour by default.
  d->cdef_count = n;
  d->has_cdef = 1;
  return JP2_OK;
}

// The resolution superbox: capture and display resolution boxes of exactly 18 bytes.
int s_readRes(JP2_Decomp* d, U64 at, U64 end) {
  // An empty superbox passes, the two kinds may come in either order, and a repeated one
  // overwrites the values of the one before.
  for (U64 pos = at; pos < end;) {
    Box box;
    int result = s_readBoxHeader(d->cache, pos, end, true, &box);
    if (result == s_noBox) return JP2_ERR_INPUT_ENDED;
    if (result != JP2_OK) return result;
    // The 18 bytes are the 8-byte header, four 16-bit values and two signed exponent bytes. The
    // header test refuses a box that reaches 18 bytes with the long header, whose contents would
    // be only 2 bytes.
    if (box.length != 18 || box.header != 8 || (box.type != JP2_BOX_RESC && box.type != JP2_BOX_RESD))
      return JP2_ERR_RES_BOX;
    U8 bytes[10];
    if ((result = s_bytes(d->cache, pos + 8, 10, bytes)) != JP2_OK) return result;
    JP2_Resolution_Raw& target = box.type == JP2_BOX_RESC ? d->format->colour.capture : d->format->colour.display;
    target.vertical_numerator = static_cast<U16>((bytes[0] << 8) | bytes[1]);
    target.vertical_denominator = static_cast<U16>((bytes[2] << 8) | bytes[3]);
    target.horizontal_numerator = static_cast<U16>((bytes[4] << 8) | bytes[5]);
    target.horizontal_denominator = static_cast<U16>((bytes[6] << 8) | bytes[7]);
    target.vertical_exponent = static_cast<S8>(bytes[8]);
    target.horizontal_exponent = static_cast<S8>(bytes[9]);
    pos += box.length;
  }
  return JP2_OK;
}

// The JP2 header superbox from its contents at to end (open: it runs to the input's end).
int s_readJp2h(JP2_Decomp* d, U64 at, U64 end, bool open) {
  // With an open superbox, end is merely the input limit, so inner headers are read unbounded and
  // running out of input is a normal finish. In a bounded one it means that bytes the superbox
  // claims are missing.
  for (U64 pos = at; pos < end;) {
    Box box;
    int result = s_readBoxHeader(d->cache, pos, end, !open, &box);
    if (result == s_noBox) return open ? JP2_OK : JP2_ERR_INPUT_ENDED;
    if (result != JP2_OK) return result;
    // Only an open superbox gets here, as bounded lengths are already resolved. The inner box is
    // not parsed, even if its type is one handled below.
    if (box.length == 0) return JP2_OK;  // runs to the end of the input: nothing can follow
    U64 contents = pos + box.header;
    // This cannot wrap: a non-zero length from s_readBoxHeader is at least as large as the header.
    U64 size = box.length - box.header;
    switch (box.type) {
      case JP2_BOX_COLR:
        result = s_readColr(d, contents, size);
        break;
      case JP2_BOX_PCLR:
        result = s_readPclr(d, contents, size);
        break;
      case JP2_BOX_CMAP:
        result = s_readCmap(d, contents, size);
        break;
      case JP2_BOX_CDEF:
        result = s_readCdef(d, contents, size);
        break;
      case JP2_BOX_RES:
        result = s_readRes(d, contents, pos + box.length);
        break;
      default:
        // Other boxes are stepped over, the image header among them;
        // JP2_File_Get_Number_Components reads the component count from that one.
        break;
    }
    if (result != JP2_OK) return result;
    pos += box.length;
  }
  return JP2_OK;
}

// Records a top-level metadata box. A UUID box whose identifier cannot be read: -50, which
// ends the walk.
int s_recordMetadata(JP2_Decomp* d, const Box& box) {
  // Position and length are restated as if the header had 8 bytes, so users of the list need not
  // know the long form. A box at 1000 with a 16-byte header and length 500 is recorded as 1008 and
  // 492: contents at 1016 and end at 1500 stay the same.
  U32 offset = static_cast<U32>(box.offset + box.header - 8);
  U32 length = box.length != 0 ? static_cast<U32>(box.length - (box.header - 8)) : 0;
  switch (box.type) {
    case JP2_BOX_JP2I:
      return JP2_File_Meta_Data_Add(d, &d->ip, offset, length, nullptr);
    case JP2_BOX_XML:
      return JP2_File_Meta_Data_Add(d, &d->xml, offset, length, nullptr);
    case JP2_BOX_UINF:
      return JP2_File_Meta_Data_Add(d, &d->uinf, offset, length, nullptr);
    case JP2_BOX_UUID: {
      // Starts as zeros because a box with fewer than 16 bytes of contents fills only the front;
      // the rest stays 0.
      U8 identifier[16] = {};
      U64 wanted = 16;
      if (box.length != 0) wanted = std::min<U64>(wanted, box.length - box.header);
      int result = s_bytes(d->cache, box.offset + box.header, static_cast<U32>(wanted), identifier);
      if (result != JP2_OK) return result;
      return JP2_File_Meta_Data_Add(d, &d->uuid, offset, length, identifier);
    }
    default:
      return JP2_OK;
  }
}

void s_setLastBox(JP2_Decomp* d, const Box& box) {
  // Uses the same short form as s_recordMetadata, so offset plus length still gives the true end
  // of the box, where the later walk resumes.
  d->last_box_offset = static_cast<U32>(box.offset + box.header - 8);
  d->last_box_length = box.length != 0 ? static_cast<U32>(box.length - (box.header - 8)) : 0;
}

// Grows a metadata list by 32 entries into a new block.
int s_growMetaData(JP2_Decomp* d, JP2_Meta_Data* list) {
  // One block holds the offsets, the lengths and, for lists that keep them, the 16-byte
  // identifiers. The first growth makes room for 32 entries: 128 bytes for each of the two arrays
  // before alignment, and 512 for the identifiers.
  U32 capacity = list->capacity + 32;
  U64 arrayBytes = 4ull * capacity;
  JP2_Memory_Align(&arrayBytes);
  U64 total = 2 * arrayBytes + (list->keep_identifiers ? 16ull * capacity : 0);
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(d->memory, total));
  if (block == nullptr) return JP2_ERR_MEMORY;
  U32* offsets = reinterpret_cast<U32*>(block);
  U32* lengths = reinterpret_cast<U32*>(block + arrayBytes);
  U8* identifiers = list->keep_identifiers ? block + 2 * arrayBytes : nullptr;
  if (list->count > 0) {
    std::memcpy(offsets, list->offsets, 4ull * list->count);
    std::memcpy(lengths, list->lengths, 4ull * list->count);
    if (identifiers != nullptr) std::memcpy(identifiers, list->identifiers, 16ull * list->count);
  }
  // The offsets head the block, so this one pointer frees all three arrays. The list is changed
  // only after the allocation and the copies, so running out of memory leaves it as it was.
  U32* old = list->offsets;
  list->offsets = offsets;
  list->lengths = lengths;
  list->identifiers = identifiers;
  list->capacity = capacity;
  return JP2_Memory_Free(d->memory, &old);
}

// Number of the colour channels of a colour space code.
U32 s_channelsOf(const JP2_Colour_State& colour) {
  switch (colour.colour_space) {
    case JP2_COLOUR_SRGB:
    case JP2_COLOUR_SYCC:
    case JP2_COLOUR_CIELAB:
      return 3;
    case JP2_COLOUR_CMYK:
      return 4;
    case JP2_COLOUR_ICC:
      // A profile with no channel count set is treated as having one channel.
      return colour.icc_channels != 0 ? colour.icc_channels : 1;
    default:
      return 1;
  }
}

// The first channel definition entry of an association whose type is colour (wantColour)
// or one of the opacities; null when there is none.
const JP2_Cdef_Entry* s_findCdef(const JP2_Decomp* d, U32 association, bool wantColour) {
  // Only the first match counts. A later entry of the same kind and association is passed over,
  // and its component, unless placed otherwise, ends up unspecified.
  for (U32 i = 0; i < d->cdef_count; i++) {
    const JP2_Cdef_Entry& e = d->cdef[i];
    if (e.asoc != association) continue;
    if (wantColour ? e.typ == JP2_CHANNEL_COLOUR : (e.typ == JP2_CHANNEL_OPACITY || e.typ == JP2_CHANNEL_PREMULTIPLIED))
      return &e;
  }
  return nullptr;
}

// Working state of JP2_File_Build_Component_Map.
struct MapBuild {
  JP2_Decomp* d;
  U32 components;
  U32 columns;
  U8* placed;       // per component
  U8* used;         // per palette column
  U32* slotColumn;  // per slot: the palette column
  U32 slots;
  // The two counters index channel_map and channels. Without a palette they advance together; with
  // one, a single component serves all the columns, so the descriptions run ahead of the channels
  // by columns - 1.
  U32 nextChannel;
  U32 nextDescription;
};

int s_assignSlot(MapBuild& m, U32 column, U32 type, U32 association) {
  // A column can fill one slot only, so a second use is an error. Each accepted call uses up one
  // column, which keeps slots within columns.
  if (m.slots >= m.columns || column >= m.columns || m.used[column]) return JP2_ERR_CMAP;
  m.used[column] = 1;
  m.slotColumn[m.slots] = column;
  m.d->format->channels[m.slots] = JP2_Channel_Description{type, association};
  m.slots++;
  return JP2_OK;
}

// Places the channel a definition entry names as the next output channel (palette-mapped
// channels were placed with the palette).
int s_placeDefined(MapBuild& m, const JP2_Cdef_Entry& e, U32 type, U32 association) {
  JP2_Decomp* d = m.d;
  // With a component mapping, cn counts the mapping's entries, and the component comes from the
  // entry it names; without one, cn is the component itself.
  U32 channels = d->has_cmap ? d->cmap_count : m.components;
  if (e.cn >= channels) return JP2_ERR_CDEF;
  U32 component = e.cn;
  if (d->has_cmap) {
    const JP2_Cmap_Entry& mapping = d->cmap[e.cn];
    if (mapping.mtyp == 1) return JP2_OK;
    component = mapping.cmp;
  }
  if (component >= m.components) return JP2_ERR_CMAP;
  // Two definitions that lead to the same component are refused. This also keeps nextChannel from
  // passing the number of components.
  if (m.placed[component]) return JP2_ERR_CDEF;
  m.placed[component] = 1;
  d->format->channel_map[m.nextChannel++] = component;
  d->format->channels[m.nextDescription++] = JP2_Channel_Description{type, association};
  return JP2_OK;
}

int s_buildPalette(MapBuild& m, U32 nc) {
  JP2_Decomp* d = m.d;
  int result = JP2_OK;
  if (!d->has_cdef) {
    // Without definitions the first nc mapping entries have to be palette ones, and they become
    // colours 1 to nc in their order.
    for (U32 k = 0; k < nc; k++) {
      if (k >= d->cmap_count || d->cmap[k].mtyp != 1) return JP2_ERR_CMAP;
      if ((result = s_assignSlot(m, d->cmap[k].pcol, JP2_CHANNEL_COLOUR, k + 1)) != JP2_OK) return result;
    }
  } else {
    // With definitions every colour needs an entry. Colours go first so that slot j - 1 holds
    // colour j, whatever the order in the input.
    for (U32 j = 1; j <= nc; j++) {
      const JP2_Cdef_Entry* e = s_findCdef(d, j, true);
      if (e == nullptr || e->cn >= d->cmap_count) return JP2_ERR_CDEF;
      if (d->cmap[e->cn].mtyp != 1) return JP2_ERR_CMAP;
      if ((result = s_assignSlot(m, d->cmap[e->cn].pcol, JP2_CHANNEL_COLOUR, j)) != JP2_OK) return result;
    }
    // Opacities are optional, so a missing one is skipped, and the search includes association 0,
    // which the colours do not use. A directly mapped one is left for s_placeDefined.
    for (U32 j = 0; j <= nc; j++) {
      const JP2_Cdef_Entry* e = s_findCdef(d, j, false);
      if (e == nullptr) continue;
      if (e->cn >= d->cmap_count) return JP2_ERR_CDEF;
      if (d->cmap[e->cn].mtyp != 1) continue;
      if ((result = s_assignSlot(m, d->cmap[e->cn].pcol, e->typ, j)) != JP2_OK) return result;
    }
  }
  // The remaining columns take the last slots, so slotColumn names every column exactly once; the
  // reordering below reads all of its first columns entries.
  for (U32 column = 0; column < m.columns; column++) {
    if (!m.used[column] && (result = s_assignSlot(m, column, JP2_CHANNEL_UNSPECIFIED, 0)) != JP2_OK) return result;
  }
  // Reorder the palette's columns so that column k serves slot k.
  JP2_Palette* palette = d->palette;
  // The old order is copied aside because moving in place would overwrite columns still wanted:
  // with slotColumn 2, 0, 1, column 0 is replaced before slot 1 takes it. Only the pointers move,
  // not the values.
  U32* entries[256];
  U8 depth[256], isSigned[256];
  for (U32 k = 0; k < m.columns; k++) {
    entries[k] = palette->entries[m.slotColumn[k]];
    depth[k] = palette->depth[m.slotColumn[k]];
    isSigned[k] = palette->is_signed[m.slotColumn[k]];
  }
  for (U32 k = 0; k < m.columns; k++) {
    palette->entries[k] = entries[k];
    palette->depth[k] = depth[k];
    palette->is_signed[k] = isSigned[k];
  }
  // The component that carries the palette indices is output channel 0.
  for (U32 i = 0; i < d->cmap_count; i++) {
    if (d->cmap[i].mtyp != 1) continue;
    m.placed[d->cmap[i].cmp] = 1;
    d->format->channel_map[m.nextChannel++] = d->cmap[i].cmp;
    m.nextDescription = m.columns;
    return JP2_OK;
  }
  return JP2_ERR_CMAP;
}

}  // namespace

int JP2_File_Check_Format(JP2_Decomp* d, U32* next, U32 offset) {
  *next = 0;
  // The result is 1 for a JP2 file, with the absolute position after the file type box in next,
  // and 0 for other input. Any error of this first read is returned; after it only a lack of
  // memory is, and other failures give 0.
  U8 signature[12];
  U32 count = 0;
  int result = JP2_Cache_Read(d->cache, offset, 12, &count, signature);
  if (result != JP2_OK) return result;
  if (count < 12 || std::memcmp(signature, pucSignatureBox, 12) != 0) return 0;
  Box ftyp;
  result = s_readBoxHeader(d->cache, offset + 12ull, JP2_INPUT_LIMIT, false, &ftyp);
  if (result == JP2_ERR_MEMORY) return result;
  // 20 bytes hold the short header, the brand, the minor version and one compatible brand. The
  // test also turns away a length of 0, so end below is a real position.
  if (result != JP2_OK || ftyp.type != JP2_BOX_FTYP || ftyp.length < 20) return 0;
  U64 contents = ftyp.offset + ftyp.header;
  U64 end = ftyp.offset + ftyp.length;
  bool branded = false;
  // The first step of 8 passes over the minor version, later ones go from brand to brand. With the
  // signature at 0 and a 20-byte box at 12, the brands read are at 20 and 28, and the box ends at
  // 32.
  for (U64 at = contents; at + 4 <= end && !branded; at += (at == contents ? 8 : 4)) {
    U32 brand = 0;
    result = s_u32(d->cache, at, &brand);
    if (result == JP2_ERR_MEMORY) return result;
    if (result != JP2_OK) return 0;
    branded = (brand == JP2_BRAND_JP2 || brand == JP2_BRAND_JPX);
  }
  if (!branded) return 0;
  s_setLastBox(d, ftyp);
  *next = static_cast<U32>(end);
  return 1;
}

int JP2_File_Get_Number_Components(JP2_Cache* cache, U16* number) {
  // Needs only the cache and keeps no state, so it can run before a handle exists, whose size
  // depends on this count. It gives 1 with the number set, 0 when none is found, and otherwise
  // leaves the number untouched.
  U8 signature[12];
  U32 count = 0;
  int result = JP2_Cache_Read(cache, 0, 12, &count, signature);
  if (result != JP2_OK) return result;
  if (count < 12 || std::memcmp(signature, pucSignatureBox, 12) != 0) return 0;
  for (U64 pos = 12;;) {
    Box box;
    result = s_readBoxHeader(cache, pos, JP2_INPUT_LIMIT, false, &box);
    if (result == JP2_ERR_MEMORY) return result;
    if (result != JP2_OK) return 0;
    if (box.type == JP2_BOX_JP2H) {
      bool open = box.length == 0;
      U64 end = open ? JP2_INPUT_LIMIT : pos + box.length;
      for (U64 sub = pos + box.header; sub < end;) {
        Box inner;
        result = s_readBoxHeader(cache, sub, end, !open, &inner);
        if (result == JP2_ERR_MEMORY) return result;
        if (result != JP2_OK || inner.length == 0) return 0;
        if (inner.type == JP2_BOX_IHDR) {
          // Height and width take 4 bytes each, so the 16-bit component count lies at byte 8 and
          // the contents need at least 10 bytes.
          if (inner.length - inner.header < 10) return 0;
          U16 nc = 0;
          result = s_u16(cache, sub + inner.header + 8, &nc);
          if (result == JP2_ERR_MEMORY) return result;
          if (result != JP2_OK) return 0;
          *number = nc;
          return 1;
        }
        sub += inner.length;
      }
      // The first header superbox decides: without an image header in it, later boxes are not
      // searched.
      return 0;
    }
    if (box.length == 0) return 0;
    pos += box.length;
  }
}

int JP2_File_Read_To_Codestream_Box(JP2_Decomp* d, U32* codestream, U32 start) {
  *codestream = 0;
  for (U64 pos = start;;) {
    Box box;
    int result = s_readBoxHeader(d->cache, pos, JP2_INPUT_LIMIT, false, &box);
    if (result == s_noBox) return JP2_ERR_CODESTREAM;  // the input ended before a codestream
    if (result != JP2_OK) return result;
    // Noted before the box is handled, so that after success the last box is the codestream box,
    // from whose end JP2_File_Read_Additional_Boxes goes on.
    s_setLastBox(d, box);
    // The position returned is relative to start: with start 32, a box at 100 with an 8-byte
    // header gives 76. Returning here also lets a codestream box of length 0 through, which the
    // test further down would refuse.
    if (box.type == JP2_BOX_JP2C) {
      *codestream = static_cast<U32>(pos + box.header - start);
      return JP2_OK;
    }
    if (box.type == JP2_BOX_JP2H) {
      bool open = box.length == 0;
      result = s_readJp2h(d, pos + box.header, open ? JP2_INPUT_LIMIT : pos + box.length, open);
    } else {
      result = s_recordMetadata(d, box);
    }
    if (result != JP2_OK) return result;
    // A box that runs to the end of the input leaves no room for the codestream.
    if (box.length == 0) return JP2_ERR_CODESTREAM;
    pos += box.length;
  }
}

int JP2_File_Read_Additional_Boxes(JP2_Decomp* d) {
  // The boxes are walked once. A raw codestream has none, and a call before the image exists
  // leaves the flag clear, so a later call can still do the work.
  if (d->additional_boxes_read || d->image == nullptr || !d->image->is_jp2_file) return JP2_OK;
  // The last box ran to the end of the input, so nothing can follow it.
  if (d->last_box_length == 0) {
    d->additional_boxes_read = 1;
    return JP2_OK;
  }
  for (U64 pos = static_cast<U64>(d->last_box_offset) + d->last_box_length;;) {
    Box box;
    int result = s_readBoxHeader(d->cache, pos, JP2_INPUT_LIMIT, false, &box);
    // A lack of memory returns without setting the flag, so the call can be repeated. The last box
    // moves on only after a box has been recorded, so a repeat records none twice. Other failures
    // just end the walk, and the boxes found so far are kept.
    if (result == JP2_ERR_MEMORY) return result;
    if (result != JP2_OK) break;
    result = s_recordMetadata(d, box);
    if (result == JP2_ERR_MEMORY) return result;
    if (result != JP2_OK) break;
    s_setLastBox(d, box);
    if (box.length == 0) break;
    pos += box.length;
  }
  d->additional_boxes_read = 1;
  return JP2_OK;
}

int JP2_File_Meta_Data_Init(JP2_Meta_Data* list, U32 keep_identifiers) {
  *list = JP2_Meta_Data{};
  // The old pointers are overwritten, not freed, so this is for a new list or one whose block has
  // just been released.
  list->keep_identifiers = keep_identifiers;
  return JP2_OK;
}

int JP2_File_Meta_Data_Add(JP2_Decomp* d, JP2_Meta_Data* list, U32 offset, U32 length, const U8* identifier) {
  // A list that keeps identifiers needs one for every entry, since entry i finds its identifier at
  // byte 16 * i.
  if (list->keep_identifiers && identifier == nullptr) return JP2_ERR_INTERNAL;
  // Also true for a new list, where both are 0, so the first entry allocates the block.
  if (list->count == list->capacity) {
    int result = s_growMetaData(d, list);
    if (result != JP2_OK) return result;
  }
  list->offsets[list->count] = offset;
  list->lengths[list->count] = length;
  if (list->keep_identifiers) std::memcpy(list->identifiers + 16ull * list->count, identifier, 16);
  list->count++;
  return JP2_OK;
}

int JP2_File_Meta_Data_Free(JP2_Decomp* d, JP2_Meta_Data* list) {
  // Lengths and identifiers lie in the same block as the offsets and go with them. The list keeps
  // its identifier setting and can be filled again.
  int result = JP2_Memory_Free(d->memory, &list->offsets);
  if (result != JP2_OK) return result;
  U32 keep = list->keep_identifiers;
  return JP2_File_Meta_Data_Init(list, keep);
}

int JP2_File_CSpec_Init(JP2_CSpec_List* list) {
  *list = JP2_CSpec_List{};
  // Lower than any precedence a box byte can give, so the first colour specification added is
  // selected.
  list->highest = -1000;
  return JP2_OK;
}

int JP2_File_CSpec_Add(JP2_Decomp* d, JP2_CSpec_List* list, const JP2_CSpec_Entry* entry) {
  if (list->count == list->capacity) {
    U32 capacity = list->capacity + 32;
    // Entries and their public records share one block, entries first, so freeing entries frees
    // both. The two arrays run in step: index i means the same specification in each.
    U64 recordsAt = sizeof(JP2_CSpec_Entry) * static_cast<U64>(capacity);
    JP2_Memory_Align(&recordsAt);
    U8* block =
        static_cast<U8*>(JP2_Memory_Alloc(d->memory, recordsAt + sizeof(JP2_Colour_Spec) * static_cast<U64>(capacity)));
    if (block == nullptr) {
      // The list takes over the profile even when it fails here, so it has to free it; the caller
      // does not.
      U8* profile = entry->profile;
      JP2_Memory_Free(d->memory, &profile);
      return JP2_ERR_MEMORY;
    }
    JP2_CSpec_Entry* entries = reinterpret_cast<JP2_CSpec_Entry*>(block);
    JP2_Colour_Spec* records = reinterpret_cast<JP2_Colour_Spec*>(block + recordsAt);
    for (U32 i = 0; i < capacity; i++) {
      new (&entries[i]) JP2_CSpec_Entry{};
      new (&records[i]) JP2_Colour_Spec{};
      if (i < list->count) {
        // The copy is shallow: the profile pointers move to the new block, and freeing the old
        // block leaves the profiles themselves alone.
        entries[i] = list->entries[i];
        records[i] = list->records[i];
      }
    }
    JP2_CSpec_Entry* old = list->entries;
    list->entries = entries;
    list->records = records;
    list->capacity = capacity;
    int result = JP2_Memory_Free(d->memory, &old);
    if (result != JP2_OK) return result;
  }
  // The count goes up before the selection below, because JP2_File_CSpec_Set refuses an index that
  // is not below it.
  U32 index = list->count++;
  list->entries[index] = *entry;
  list->records[index] = JP2_Colour_Spec{entry->code, entry->precedence, entry->approximation};
  // Only a strictly higher precedence replaces the selection, so the earlier of two equals wins:
  // precedences 0, 0 and 2 select the first, keep it, then select the third.
  if (entry->precedence > list->highest) {
    list->highest = entry->precedence;
    return JP2_File_CSpec_Set(d, list, index);
  }
  return JP2_OK;
}

int JP2_File_CSpec_Set(JP2_Decomp* d, JP2_CSpec_List* list, U32 index) {
  if (index >= list->count) return JP2_ERR_CSPEC_INDEX;
  list->selected = index;
  const JP2_CSpec_Entry& entry = list->entries[index];
  JP2_Colour_State& colour = d->format->colour;
  colour.colour_space = entry.code;
  colour.lab = entry.lab;
  colour.lab_defaults = entry.lab_defaults;
  // Cleared first so that changing from an ICC entry to another kind leaves no profile data
  // behind.
  colour.icc_profile = nullptr;
  colour.icc_length = 0;
  colour.icc_restricted = 0;
  colour.icc_channels = 0;
  if (entry.code != JP2_COLOUR_ICC) return JP2_OK;
  // The colour state borrows the pointer; the list still owns the profile and frees it in
  // JP2_File_CSpec_Free.
  colour.icc_profile = entry.profile;
  colour.icc_length = entry.profile_length;
  JP2_ICC_Header header{};
  return JP2_ICC_Check(&header, entry.profile, entry.profile_length, &colour.icc_restricted, &colour.icc_channels);
}

int JP2_File_CSpec_Free(JP2_Decomp* d, JP2_CSpec_List* list) {
  for (U32 i = 0; i < list->count; i++) {
    // The profiles are blocks of their own and have to go before the block that holds the pointers
    // to them.
    int result = JP2_Memory_Free(d->memory, &list->entries[i].profile);
    if (result != JP2_OK) return result;
  }
  int result = JP2_Memory_Free(d->memory, &list->entries);
  if (result != JP2_OK) return result;
  return JP2_File_CSpec_Init(list);
}

U32 JP2_File_Colour_Channels(const JP2_Decomp* d) { return s_channelsOf(d->format->colour); }

int JP2_File_Build_Component_Map(JP2_Decomp* d) {
  JP2_Format* format = d->format;
  const JP2_Image* image = d->image;
  bool palette = d->palette != nullptr;
  // Palette and component mapping are valid only together; each kind of mismatch has its own
  // error.
  if (palette && !d->has_cmap) return JP2_ERR_PCLR_WITHOUT_CMAP;
  if (d->has_cmap && !palette) return JP2_ERR_CMAP_WITHOUT_PCLR;
  U32 components = image->num_components;
  U32 columns = palette ? d->palette->num_columns : 0;
  if (palette && columns == 0) return JP2_ERR_CMAP;
  // All mapping entries are checked here once, used or not, so the steps that follow can index by
  // cmp and pcol without further tests.
  for (U32 i = 0; i < d->cmap_count; i++) {
    const JP2_Cmap_Entry& e = d->cmap[i];
    if (e.cmp >= components || e.mtyp > 1 || (e.mtyp == 1 && e.pcol >= columns)) return JP2_ERR_CMAP;
  }
  // One component carries the palette indices and is replaced by the columns, hence the - 1: 3
  // columns and 2 components give 4 descriptions, three for the columns and one for the other
  // component.
  U32 descriptions = palette ? columns + components - 1 : components;
  int result = JP2_Memory_Free(d->memory, &format->channels);
  if (result != JP2_OK) return result;
  // Stays 0 until the map is complete, so a failed build does not announce descriptions that were
  // not filled in.
  format->num_channels = 0;
  format->channels = static_cast<JP2_Channel_Description*>(
      JP2_Memory_Alloc(d->memory, sizeof(JP2_Channel_Description) * static_cast<U64>(descriptions)));
  if (format->channels == nullptr) return JP2_ERR_MEMORY;
  // Working tables: placed components and used palette columns (at most 255).
  U64 work = components + static_cast<U64>(columns);
  U8* scratch = static_cast<U8*>(JP2_Memory_Alloc(d->memory, work));
  if (scratch == nullptr) return JP2_ERR_MEMORY;
  std::memset(scratch, 0, work);
  U32 slotColumn[256];
  MapBuild m{d, components, columns, scratch, scratch + components, slotColumn, 0, 0, 0};
  U32 nc = JP2_File_Colour_Channels(d);
  // The palette goes first: it claims output channel 0 and the first descriptions, and the
  // definitions then add only directly mapped components.
  if (palette) result = s_buildPalette(m, nc);
  if (result == JP2_OK && d->has_cdef) {
    for (U32 j = 1; j <= nc && result == JP2_OK; j++) {
      const JP2_Cdef_Entry* e = s_findCdef(d, j, true);
      if (e != nullptr) result = s_placeDefined(m, *e, JP2_CHANNEL_COLOUR, j);
    }
    for (U32 j = 0; j <= nc && result == JP2_OK; j++) {
      const JP2_Cdef_Entry* e = s_findCdef(d, j, false);
      if (e != nullptr) result = s_placeDefined(m, *e, e->typ, j);
    }
  }
  // Components still unplaced follow in codestream order, so each ends up in channel_map exactly
  // once. Without definitions the first nc descriptions become colours: 4 components in a
  // 3-channel space give colours 1, 2 and 3 and one unspecified channel.
  for (U32 c = 0; c < components && result == JP2_OK; c++) {
    if (m.placed[c]) continue;
    m.placed[c] = 1;
    format->channel_map[m.nextChannel++] = c;
    bool colour = !d->has_cdef && m.nextDescription < nc;
    format->channels[m.nextDescription] = colour ? JP2_Channel_Description{JP2_CHANNEL_COLOUR, m.nextDescription + 1}
                                                 : JP2_Channel_Description{JP2_CHANNEL_UNSPECIFIED, 0};
    m.nextDescription++;
  }
  // The working tables are freed on failure too; an error from the build takes precedence over one
  // from this call.
  int freed = JP2_Memory_Free(d->memory, &scratch);
  if (result != JP2_OK) return result;
  format->num_channels = descriptions;
  return freed;
}

int JP2_File_Release(JP2_Decomp* d) {
  int result = JP2_OK;
  // Stops at the first error and leaves the rest allocated. The metadata lists and the colour list
  // come out empty and initialised.
  JP2_Meta_Data* lists[5] = {&d->xml, &d->ip, &d->uuid, &d->uinf, &d->com};
  for (JP2_Meta_Data* list : lists) {
    if ((result = JP2_File_Meta_Data_Free(d, list)) != JP2_OK) return result;
  }
  if ((result = JP2_Memory_Free(d->memory, &d->scratch)) != JP2_OK) return result;
  if ((result = JP2_File_CSpec_Free(d, &d->cspec)) != JP2_OK) return result;
  if ((result = JP2_Memory_Free(d->memory, &d->palette)) != JP2_OK) return result;
  if ((result = JP2_Memory_Free(d->memory, &d->cmap)) != JP2_OK) return result;
  if ((result = JP2_Memory_Free(d->memory, &d->cdef)) != JP2_OK) return result;
  // The format record itself is not freed here, only its channel descriptions; the count goes to 0
  // with them.
  if (d->format != nullptr) {
    if ((result = JP2_Memory_Free(d->memory, &d->format->channels)) != JP2_OK) return result;
    d->format->num_channels = 0;
  }
  return JP2_OK;
}
