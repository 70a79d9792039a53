// The ports database's service catalogue: which services a site offers, principal and
// subordinate services, a port's service tree, tokens and icons, languages and graphic modes,
// the item-to-table map and the generic access to service data records and common data.
#include <algorithm>
#include <cstring>

#include "engine/ports/bp_internal.h"

namespace {

// Reads the service catalogue and the service data of ports record by record from the chart,
// through the table descriptors kept in BPTABLE. Catalogue records point to their parent group, so
// lists of subordinates come from scanning for a parent, and a port's tree is built upwards from
// the items its site lists. bp_SetLanguage and bp_SetGrphMode replace TokenTab and IconDataTab, so
// they decide which texts and icons later calls return. For service data, bp_CheckPortDataService
// yields the offset that the bp_GetPortServiceData calls then follow to a data block. Lists are
// caller's arrays whose element 0 is the count.
constexpr UINT32 CATALOGUE_RECORD = 6;  // icon, token, parent
constexpr UINT32 SERVICE_ENTRY = 6;     // item, data offset

// Kind 1 selects the item table; any other value falls to the group table, so callers pass 0 for
// groups.
const INFOTABLE& Catalogue(const BPTABLE* t, SINT kind) { return kind == 1 ? t->ItemTab : t->GroupTab; }

// Appends a pair {kind, index}; FALSE when the list holds capacity pairs already.
bool Append(SINT* list, SINT capacity, SINT kind, SINT index) {
  if (list[0] >= capacity) return false;
  // Pair k, counted from 0, lies at 2k + 1 and 2k + 2: with a count of 2 the new pair goes to
  // elements 5 and 6. The array therefore needs 1 + 2 x capacity elements.
  list[2 * list[0] + 1] = kind;
  list[2 * list[0] + 2] = index;
  ++list[0];
  return true;
}

// The pairs {kind, i} of the records of one catalogue table whose parent is the group.
ERRORCODE Walk(BPTABLE* t, SINT kind, SINT group, SINT* list, SINT capacity) {
  // The count in list[0] is not reset here, so two walks can fill one list in turn; the caller
  // sets it to 0 before the first.
  const INFOTABLE& tab = Catalogue(t, kind);
  for (SINT i = 1; i <= tab.nrecords; i++) {
    SINT parent = 0;
    const ERRORCODE e = BP_eParent(t, kind, i, &parent);
    if (BP_bIsError(e)) return e;
    // A status that is neither success nor an error drops just this record, while an error ends
    // the walk. Parent 0 marks a principal service, which is why a walk for group 0 finds the top
    // level.
    if (e != BP_SUCCESS || parent != group) continue;
    if (!Append(list, capacity, kind, i)) return BP_LIST_FULL;
  }
  return BP_SUCCESS;
}

// The site of a header address.
ERRORCODE SiteOfHeader(BPTABLE* t, UINT32 header, BP_SITE* site) {
  SINT code = 0;
  ERRORCODE e = BP_eCodeOfPos(t, header - t->SiteDataTab.BeginOfTabAddr, &code);
  // An address before the table wraps round in the unsigned subtraction above, so this test
  // overrides whatever status the lookup gave.
  if (header < t->SiteDataTab.BeginOfTabAddr) e = BP_ERR_OFFSET;
  if (e != BP_SUCCESS) return e;
  return BP_eSite(t, code, site);
}

// The record of a service table named by a site's data offset: 12 .. 12 + size x count.
ERRORCODE ServiceRecord(const INFOTABLE& svc, UINT32 offset, UINT32 need, UINT32* rec) {
  if (!BP_bPresent(svc)) return BP_ERR_TABLE;
  // Offsets count from the table's start and the first 12 bytes are not records. With a record
  // size of 6 and 10 records the limit is 72, so 12 to 71 pass this test. A negative size or count
  // becomes 0, which leaves no acceptable offset. The product is formed in 64 bits so that it
  // cannot wrap.
  const U64 limit = 12 + U64(static_cast<UINT32>(std::max(svc.recordsize, 0))) * U64(std::max(svc.nrecords, 0));
  if (offset < 12 || offset >= limit || static_cast<UINT32>(std::max(svc.recordsize, 0)) < need)
    return BP_ERR_OFFSET;
  return BP_eOffset(svc, offset, need, rec);
}

// The data block of a service record: address of its first data byte and its length.
ERRORCODE DataBlock(BPTABLE* t, SINT item, UINT32 offset, UINT32* data, UINT32* length, UINT32* kind,
                    UINT32* refType, UINT32* refOffset) {
  // Follows two steps: the service record holds a kind word and, at +2, the long offset of the
  // block; the block holds a reference type word, a reference offset at +2, the length word at +6
  // and its data from +8. A block at 1000 with length 20 has its data at 1008 to 1027. The outputs
  // are written only after all checks have passed; kind, refType and refOffset may be null, data
  // and length may not.
  INFOTABLE svc{};
  ERRORCODE e = BP_eServiceTable(t, item, &svc);
  if (e != BP_SUCCESS) return e;
  UINT32 rec = 0, block = 0;
  if ((e = ServiceRecord(svc, offset, 6, &rec)) != BP_SUCCESS) return e;
  if ((e = BP_eOffset(svc, BP_u32Long(t->ChartId, rec + 2), 8, &block)) != BP_SUCCESS) return e;
  const UINT32 l = BP_u32Word(t->ChartId, block + 6);
  // The length comes from the chart, so the whole data range must lie in the service table before
  // an address is handed out. The sum is made in 64 bits to keep it from wrapping.
  if (!BP_bInside(svc, U64{block} + 8, l)) return BP_ERR_OFFSET;
  if (kind) *kind = BP_u32Word(t->ChartId, rec);
  if (refType) *refType = BP_u32Word(t->ChartId, block);
  if (refOffset) *refOffset = BP_u32Long(t->ChartId, block + 2);
  *data = block + 8;
  *length = l;
  return BP_SUCCESS;
}

// Copies n bytes of the chart into a UC_BUFFER, never more than it holds.
void Deliver(SINT chartId, UINT32 from, U64 n, SINT max, UC_BUFFER* out) {
  // The smallest of n, max and the buffer's own size wins, and a negative max counts as 0. Count
  // is set even when nothing is copied, so it tells the caller how much of Buff is valid.
  U64 take = std::min<U64>(n, static_cast<U64>(std::max(max, 0)));
  take = std::min<U64>(take, BP_UC_BUFFER_BYTES);
  if (take > 0) {
    CHARTCONTEXT2 c{chartId, from, 0};
    CH2_vReadBlock(out->Buff, static_cast<UINT32>(take), &c);
  }
  out->Count = static_cast<SINT>(take);
}

}  // namespace

// Reads the third word of a catalogue record. The result is a group index for both kinds, since
// items and groups alike hang under groups, and 0 means there is no parent. On failure *parent
// keeps its old value.
ERRORCODE BP_eParent(BPTABLE* table, SINT kind, SINT index, SINT* parent) {
  UINT32 rec = 0;
  const ERRORCODE e = BP_eRecord(Catalogue(table, kind), index, CATALOGUE_RECORD, &rec);
  if (e != BP_SUCCESS) return e;
  *parent = static_cast<SINT>(BP_u32Word(table->ChartId, rec + 4));
  return BP_SUCCESS;
}

// Searches the item-to-table map, whose records hold a table type and then an item, and looks up
// the table of that type. The first record for the item decides: if its table has no records the
// answer is BP_ERR_NOT_FOUND, and later records are not tried.
ERRORCODE BP_eServiceTable(BPTABLE* table, SINT item, INFOTABLE* found) {
  *found = INFOTABLE{};
  if (!BP_bPresent(table->ItemToTableTab)) return BP_NO_ITEM_TO_TABLE;
  for (SINT i = 1; i <= table->ItemToTableTab.nrecords; i++) {
    UINT32 rec = 0;
    const ERRORCODE e = BP_eRecord(table->ItemToTableTab, i, 4, &rec);
    if (e != BP_SUCCESS) return e;
    if (static_cast<SINT>(BP_u32Word(table->ChartId, rec + 2)) != item) continue;
    const ERRORCODE f = BP_eFindTable(table, static_cast<SINT>(BP_u32Word(table->ChartId, rec)), found);
    if (f != BP_SUCCESS) return f;
    return found->nrecords > 0 ? BP_SUCCESS : BP_ERR_NOT_FOUND;
  }
  return BP_ERR_NOT_FOUND;
}

// ---- Service checks ----

ERRORCODE bp_PortSupportItem(BPTABLE* table, UINT32 headerAddress, SINT item, SINT* supported) {
  *supported = 0;
  // Success with *supported at 0 means the site was read and does not list the item; an error also
  // leaves 0, so the status has to be checked first.
  BP_SITE site{};
  ERRORCODE e = SiteOfHeader(table, headerAddress, &site);
  if (e != BP_SUCCESS) return e;
  UINT32 first = 0;
  SINT n = 0;
  if ((e = BP_eServiceList(table, site, &first, &n)) != BP_SUCCESS) return e;
  for (SINT k = 0; k < n; k++) {
    if (static_cast<SINT>(BP_u32Word(table->ChartId, first + SERVICE_ENTRY * static_cast<UINT32>(k))) == item) {
      *supported = 1;
      break;
    }
  }
  return BP_SUCCESS;
}

// Tests the direct parent of each item the site lists, not the groups further up. If item 7
// belongs to group 3 and group 3 to group 1, the port supports group 3 through it but not group 1.
ERRORCODE bp_PortSupportGroup(BPTABLE* table, UINT32 headerAddress, SINT group, SINT* supported) {
  *supported = 0;
  BP_SITE site{};
  ERRORCODE e = SiteOfHeader(table, headerAddress, &site);
  if (e != BP_SUCCESS) return e;
  UINT32 first = 0;
  SINT n = 0;
  if ((e = BP_eServiceList(table, site, &first, &n)) != BP_SUCCESS) return e;
  for (SINT k = 0; k < n; k++) {
    const SINT item = static_cast<SINT>(BP_u32Word(table->ChartId, first + SERVICE_ENTRY * static_cast<UINT32>(k)));
    SINT parent = 0;
    // An item whose parent cannot be read is passed over, so one bad index does not hide a later
    // match.
    if (BP_eParent(table, 1, item, &parent) == BP_SUCCESS && parent == group) {
      *supported = 1;
      break;
    }
  }
  return BP_SUCCESS;
}

// ---- Catalogue ----

ERRORCODE bp_GetIconCode(BPTABLE* table, SINT kind, SINT index, SINT* icon) {
  UINT32 rec = 0;
  const ERRORCODE e = BP_eRecord(Catalogue(table, kind), index, CATALOGUE_RECORD, &rec);
  if (e != BP_SUCCESS) return e;
  *icon = static_cast<SINT>(BP_u32Word(table->ChartId, rec));
  return BP_SUCCESS;
}

// The returned code is a record number in the token table, which bp_GetTokenStringById turns into
// text.
ERRORCODE bp_GetTokenCode(BPTABLE* table, SINT kind, SINT index, SINT* token) {
  UINT32 rec = 0;
  const ERRORCODE e = BP_eRecord(Catalogue(table, kind), index, CATALOGUE_RECORD, &rec);
  if (e != BP_SUCCESS) return e;
  *token = static_cast<SINT>(BP_u32Word(table->ChartId, rec + 2));
  return BP_SUCCESS;
}

ERRORCODE bp_GetParentGroup(BPTABLE* table, SINT kind, SINT index, SINT* parent) {
  return BP_eParent(table, kind, index, parent);
}

// This and the three functions after it append to the list and leave its count alone, so the
// caller must set list[0] before the first of them.
ERRORCODE bp_GetPrincipalGroups(BPTABLE* table, SINT* list, SINT capacity) { return Walk(table, 0, 0, list, capacity); }
ERRORCODE bp_GetPrincipalItems(BPTABLE* table, SINT* list, SINT capacity) { return Walk(table, 1, 0, list, capacity); }
ERRORCODE bp_GetGroupsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity) {
  return Walk(table, 0, group, list, capacity);
}
ERRORCODE bp_GetItemsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity) {
  return Walk(table, 1, group, list, capacity);
}

ERRORCODE bp_GetAllPrincipalServices(BPTABLE* table, SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->ItemTab) || !BP_bPresent(table->GroupTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  e = bp_GetPrincipalGroups(table, list, capacity);
  // The second walk continues the same list, so groups come before items and both share the
  // capacity. It runs only if the first succeeded, which keeps BP_LIST_FULL from being
  // overwritten.
  if (e == BP_SUCCESS) e = bp_GetPrincipalItems(table, list, capacity);
  if (e == BP_SUCCESS && list[0] == 0) e = BP_NO_PRINCIPAL;
  return BP_eClose(table, e);
}

ERRORCODE bp_GetAllSubServices(BPTABLE* table, SINT kind, SINT group, SINT* list, SINT capacity) {
  // Only groups have subordinates. This return comes before the count is cleared, so the list must
  // not be read after BP_ITEM_HAS_NO_SUBS.
  if (kind != 0) return BP_ITEM_HAS_NO_SUBS;
  list[0] = 0;
  if (!BP_bPresent(table->ItemTab) || !BP_bPresent(table->GroupTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  if (group < 1 || group > table->GroupTab.nrecords) return BP_INDEX_OUT_OF_RANGE;
  // Only direct children are gathered, groups first and then items; going deeper takes another
  // call for each group found.
  e = bp_GetGroupsDown(table, group, list, capacity);
  if (e == BP_SUCCESS) e = bp_GetItemsDown(table, group, list, capacity);
  if (e == BP_SUCCESS && list[0] == 0) e = BP_NO_SUB_SERVICES;
  return BP_eClose(table, e);
}

ERRORCODE bp_GetTokenStringById(BPTABLE* table, SINT token, char* buf, SINT size) {
  if (buf == nullptr || size < 1) return BP_ERR_OFFSET;
  // Emptied before any check that can fail, so the caller has a terminated string whatever the
  // status.
  buf[0] = '\0';
  if (!BP_bPresent(table->TokenTab)) return BP_ERR_TABLE;
  UINT32 rec = 0, text = 0;
  ERRORCODE e = BP_eRecord(table->TokenTab, token, 2, &rec);
  if (e != BP_SUCCESS) return e;
  // The token record is just a word with the text's offset in the token table. The copy is bounded
  // by the table's end as well as by the buffer size.
  if ((e = BP_eOffset(table->TokenTab, BP_u32Word(table->ChartId, rec), 1, &text)) != BP_SUCCESS) return e;
  BP_nCopyText(table->ChartId, text, table->TokenTab.EndOfTabAddr, buf, size);
  return BP_SUCCESS;
}

ERRORCODE bp_GetToken(BPTABLE* table, SINT kind, SINT index, char* buf, SINT len) {
  if (!BP_bPresent(Catalogue(table, kind)) || !BP_bPresent(table->TokenTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  SINT token = 0;
  // Two lookups: the catalogue record gives the token code, and the token table of the selected
  // language gives its text.
  if ((e = bp_GetTokenCode(table, kind, index, &token)) != BP_SUCCESS) return e;
  return BP_eClose(table, bp_GetTokenStringById(table, token, buf, len));
}

namespace {
ERRORCODE IconRecord(BPTABLE* t, UINT32 rec, BP_ICON* icon) {
  icon->Id = static_cast<SINT>(BP_u32Word(t->ChartId, rec));
  // A record is a two-byte id followed by the image, so a record size of 130 gives 128 bytes.
  // Bytes reports this full size even if Room is smaller: with Room 64 only 64 bytes are copied. A
  // caller may thus pass a null pData to learn the size first.
  icon->Bytes = t->IconDataTab.recordsize - 2;
  const SINT n = std::min(icon->Bytes, std::max(icon->Room, 0));
  if (icon->pData != nullptr && n > 0) {
    CHARTCONTEXT2 c{t->ChartId, rec + 2, 0};
    CH2_vReadBlock(icon->pData, static_cast<UINT32>(n), &c);
  }
  return BP_SUCCESS;
}
}  // namespace

ERRORCODE bp_GetIcon(BPTABLE* table, SINT kind, SINT index, BP_ICON* icon) {
  if (!BP_bPresent(Catalogue(table, kind)) || !BP_bPresent(table->IconDataTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  SINT code = 0;
  if ((e = bp_GetIconCode(table, kind, index, &code)) != BP_SUCCESS) return e;
  UINT32 rec = 0;
  // The icon code from the catalogue is used as a record number here, unlike bp_GetStandardIcon,
  // which searches for the id stored in the record.
  if ((e = BP_eRecord(table->IconDataTab, code, 2, &rec)) != BP_SUCCESS) return e;
  return BP_eClose(table, IconRecord(table, rec, icon));
}

ERRORCODE bp_GetStandardIcon(BPTABLE* table, SINT id, BP_ICON* icon) {
  if (!BP_bPresent(table->IconDataTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  // Standard icons are found by the id word at the start of each record, so their position in the
  // table does not matter. The first match is taken.
  for (SINT i = 1; i <= table->IconDataTab.nrecords; i++) {
    UINT32 rec = 0;
    if ((e = BP_eRecord(table->IconDataTab, i, 2, &rec)) != BP_SUCCESS) return e;
    if (static_cast<SINT>(BP_u32Word(table->ChartId, rec)) == id) return BP_eClose(table, IconRecord(table, rec, icon));
  }
  return BP_eClose(table, BP_NO_STANDARD_ICON);
}

// ---- A port's service tree ----

PORTSERV* bp_VisitTree(PORTSERV* first, SINT leaf, SINT id) {
  for (PORTSERV* n = first; n != nullptr; n = n->Brothers) {
    if (n->ServType == leaf && n->ServCode == id) return n;
    if (PORTSERV* found = bp_VisitTree(n->Children, leaf, id)) return found;
  }
  return nullptr;
}

// Adds one item and those of its groups that the tree lacks. Returns 1 when placed, 0 when the
// nodes run out and -1 when a parent cannot be read or the parents form a loop. With item 7 in
// group 3 and group 3 in group 1, an empty tree gains three nodes, root to 1 to 3 to 7; item 8 in
// group 3 then needs just one, placed before 7.
SINT bp_CreateItemPath(BPTABLE* table, PORTSERV* root, PORTSERV** pool, SINT item, SINT* used, SINT capacity) {
  const SINT start = *used;
  // Steps back to the start of the caller's array. This holds only while *pool points at element
  // *used, so the two must be passed in together and unchanged between calls.
  PORTSERV* const base = *pool - start;
  const auto take = [&](SINT code, SINT type, PORTSERV* child) -> PORTSERV* {
    if (*used >= capacity) return nullptr;
    PORTSERV* n = &base[(*used)++];
    *n = PORTSERV{code, type, child, nullptr};
    *pool = &base[*used];
    return n;
  };
  // Giving the nodes back is enough to undo a failed path, because the new chain is linked into
  // the tree only in the steps that return 1.
  const auto fail = [&](SINT result) {
    *used = start;
    *pool = &base[start];
    return result;
  };
  PORTSERV* chain = take(item, 1, nullptr);
  if (chain == nullptr) return fail(0);
  SINT parent = 0;
  if (BP_eParent(table, 1, item, &parent) != BP_SUCCESS) return fail(-1);
  // A chain is never longer than the group table (a loop of parents on the card is refused).
  for (SINT depth = 0; parent != 0; depth++) {
    // In a table of 2 groups a sound chain passes depths 0 and 1, while groups that name each
    // other reach depth 3 and are refused, unless the nodes run out before that.
    if (depth > table->GroupTab.nrecords) return fail(-1);
    // The nearest ancestor already in the tree takes the chain as its first child, so shared
    // groups appear once and the walk upwards can stop. Children end up in the reverse of the
    // order in which they were added.
    if (PORTSERV* g = bp_VisitTree(root->Children, 0, parent)) {
      chain->Brothers = g->Children;
      g->Children = chain;
      return 1;
    }
    SINT up = 0;
    if (BP_eParent(table, 0, parent, &up) != BP_SUCCESS) return fail(-1);
    // The group becomes the new head with the chain so far as its child, so the path grows from
    // the item towards the root.
    chain = take(parent, 0, chain);
    if (chain == nullptr) return fail(0);
    parent = up;
  }
  // No ancestor was in the tree, so the head of the chain is a principal service and goes directly
  // below the root.
  chain->Brothers = root->Children;
  root->Children = chain;
  return 1;
}

// Builds the tree in the caller's array: nodes[0] is the root and the rest are handed out in
// order. The links point into that array, so it has to stay in place while the tree is used.
ERRORCODE bp_GetPortBPServices(BPTABLE* table, SINT code, PORTSERV* nodes, SINT capacity) {
  if (!BP_bPresent(table->SiteDataTab) || !BP_bPresent(table->ItemTab) || !BP_bPresent(table->GroupTab))
    return BP_ERR_TABLE;
  if (nodes == nullptr || capacity < 1) return BP_LIST_FULL;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  BP_SITE site{};
  if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
  SINT q = 0;
  // The qualifier is converted before the tree is built, so a site whose qualifier cannot be
  // converted returns with the nodes untouched.
  if ((e = bp_ConvertSiteQualifier(static_cast<UINT16>(BP_u32Word(table->ChartId, site.uRecord)), &q)) != BP_SUCCESS)
    return e;
  PORTSERV* root = &nodes[0];
  *root = PORTSERV{};
  SINT used = 1;
  PORTSERV* pool = &nodes[1];
  UINT32 first = 0;
  SINT n = 0;
  if ((e = BP_eServiceList(table, site, &first, &n)) != BP_SUCCESS) return e;
  if (n == 0) return BP_eClose(table, BP_NO_SERVICES);
  bool full = false, badIndex = false;
  for (SINT k = 0; k < n; k++) {
    if (used >= capacity) {
      full = true;
      break;
    }
    const SINT item = static_cast<SINT>(BP_u32Word(table->ChartId, first + SERVICE_ENTRY * static_cast<UINT32>(k)));
    const SINT placed = bp_CreateItemPath(table, root, &pool, item, &used, capacity);
    // The loop goes on after a path that did not fit: its nodes were given back, and a later item
    // whose groups are already in the tree may need only one.
    if (placed == 0) full = true;
    if (placed < 0) badIndex = true;
  }
  // A full array outranks a bad index, and both outrank the filter. The services placed so far
  // remain in the tree with each of these results, and BP_FILTERED comes with a complete one.
  if (full) e = BP_LIST_FULL;
  else if (badIndex) e = BP_INDEX_OUT_OF_RANGE;
  else e = BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED;
  return BP_eClose(table, e);
}

namespace {
// Lists one level of the tree as pairs of type and code. When the capacity runs out, the pairs
// already written stay valid and list[0] counts them.
ERRORCODE ListChildren(const PORTSERV* parent, SINT* list, SINT capacity) {
  list[0] = 0;
  for (const PORTSERV* c = parent->Children; c != nullptr; c = c->Brothers) {
    if (!Append(list, capacity, c->ServType, c->ServCode)) return BP_LIST_FULL;
  }
  return BP_SUCCESS;
}
}  // namespace

ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* root, SINT* list, SINT capacity) {
  list[0] = 0;
  if (root == nullptr || root->Children == nullptr) return BP_NO_PRINCIPAL;
  return ListChildren(root, list, capacity);
}

// Finds the node by type and code and lists its direct children. A service that is not in the tree
// and one without children both give BP_NO_PRINCIPAL; items fall under the latter, as
// bp_CreateItemPath gives them no children.
ERRORCODE bp_GetPortSubServices(const PORTSERV* root, SINT type, SINT code, SINT* list, SINT capacity) {
  list[0] = 0;
  if (root == nullptr || root->Children == nullptr) return BP_NO_PRINCIPAL;
  const PORTSERV* node = bp_VisitTree(root->Children, type, code);
  if (node == nullptr || node->Children == nullptr) return BP_NO_PRINCIPAL;
  if (capacity <= 0) return BP_LIST_FULL;
  return ListChildren(node, list, capacity);
}

// ---- Languages and graphic modes ----

ERRORCODE bp_GetSupportedLanguage(BPTABLE* table, SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->LangTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  SINT at = 1;
  for (SINT i = 1; i <= table->LangTab.nrecords; i++) {
    // Tested only while records remain, so a table with exactly capacity languages ends in success
    // and BP_MORE means that some were left out.
    if (list[0] >= capacity) return BP_eClose(table, BP_MORE);
    UINT32 rec = 0, name = 0;
    if ((e = BP_eRecord(table->LangTab, i, 8, &rec)) != BP_SUCCESS) return e;
    if (BP_eOffset(table->LangTab, BP_u32Word(table->ChartId, rec + 6), 1, &name) != BP_SUCCESS)
      return BP_ERR_SERVICE_LIST;
    char text[BP_LANGUAGE_NAME_CHARS + 1] = {};
    const SINT n = BP_nCopyText(table->ChartId, name, table->LangTab.EndOfTabAddr, text, sizeof text);
    // A name that meets the table's end before its terminator runs past the table.
    if (n < BP_LANGUAGE_NAME_CHARS && U64{name} + n >= table->LangTab.EndOfTabAddr) return BP_ERR_SERVICE_LIST;
    list[at++] = static_cast<SINT>(BP_u32Word(table->ChartId, rec));
    // Running up to and including n stores the terminator that separates the entries. The cast
    // keeps characters above 127 from becoming negative numbers.
    for (SINT k = 0; k <= n; k++) list[at++] = static_cast<UCHAR>(text[k]);
    ++list[0];
  }
  return BP_eClose(table, BP_SUCCESS);
}

namespace {
// The table a language or graphic-mode record names (its offset from D).
ERRORCODE SelectTable(BPTABLE* t, const INFOTABLE& list, SINT code, INFOTABLE* selected, ERRORCODE missing) {
  if (!BP_bPresent(list)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(t);
  if (e != BP_SUCCESS) return e;
  for (SINT i = 1; i <= list.nrecords; i++) {
    UINT32 rec = 0;
    if ((e = BP_eRecord(list, i, 6, &rec)) != BP_SUCCESS) return e;
    if (static_cast<SINT>(BP_u32Word(t->ChartId, rec)) != code) continue;
    // The offset counts from the start of the directory table: 5000 with an offset of 300 gives
    // 5300, and a length of 200 then ends the table at 5500. The sums are made in 64 bits so they
    // cannot wrap before they are clamped.
    const UINT32 start = CH2_ulClampAddress(U64{t->BPDirTab.BeginOfTabAddr} + BP_u32Long(t->ChartId, rec + 2));
    INFOTABLE it{};
    it.BeginOfTabAddr = start;
    it.EndOfTabAddr = CH2_ulClampAddress(U64{start} + BP_u32Long(t->ChartId, start));
    it.recordsize = static_cast<SINT>(BP_u32Word(t->ChartId, CH2_ulClampAddress(U64{start} + 8)));
    it.nrecords = static_cast<SINT>(BP_u32Word(t->ChartId, CH2_ulClampAddress(U64{start} + 10)));
    *selected = it;
    return BP_eClose(t, BP_SUCCESS);
  }
  return BP_eClose(t, missing);
}
}  // namespace

// Redirects TokenTab, so token texts fetched from then on come from the chosen language; texts
// already copied out do not change.
ERRORCODE bp_SetLanguage(BPTABLE* table, SINT code) {
  return SelectTable(table, table->LangTab, code, &table->TokenTab, BP_NO_LANGUAGE);
}

// Redirects IconDataTab, which both bp_GetIcon and bp_GetStandardIcon read.
ERRORCODE bp_SetGrphMode(BPTABLE* table, SINT mode) {
  return SelectTable(table, table->IconTab, mode, &table->IconDataTab, BP_NO_GRAPHIC_MODE);
}

ERRORCODE bp_GetSupportedGrphMode(BPTABLE* table, SINT* list, SINT capacity) {
  list[0] = 0;
  if (!BP_bPresent(table->IconTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  for (SINT i = 1; i <= table->IconTab.nrecords; i++) {
    if (list[0] >= capacity) return BP_eClose(table, BP_MORE);
    UINT32 rec = 0;
    if ((e = BP_eRecord(table->IconTab, i, 6, &rec)) != BP_SUCCESS) return e;
    // The count is raised first and then used as the position, so the modes fill elements 1 to
    // capacity and the array needs capacity + 1.
    list[++list[0]] = static_cast<SINT>(BP_u32Word(table->ChartId, rec));
  }
  return BP_eClose(table, BP_SUCCESS);
}

// ---- Service data ----

ERRORCODE bp_GetItemId(BPTABLE* table, SINT tableType, SINT* item) {
  if (!BP_bPresent(table->ItemToTableTab)) return BP_NO_ITEM_TO_TABLE;
  for (SINT i = 1; i <= table->ItemToTableTab.nrecords; i++) {
    UINT32 rec = 0;
    const ERRORCODE e = BP_eRecord(table->ItemToTableTab, i, 4, &rec);
    if (e != BP_SUCCESS) return e;
    if (static_cast<SINT>(BP_u32Word(table->ChartId, rec)) == tableType) {
      *item = static_cast<SINT>(BP_u32Word(table->ChartId, rec + 2));
      return BP_SUCCESS;
    }
  }
  return BP_TYPE_NOT_LISTED;
}

ERRORCODE bp_GetServiceTableAddr(BPTABLE* table, SINT item, UINT32* address) {
  *address = 0;
  INFOTABLE svc{};
  const ERRORCODE e = BP_eServiceTable(table, item, &svc);
  // A chart without the map is reported like an item without a table, so callers have one status
  // to handle for both.
  if (e == BP_NO_ITEM_TO_TABLE) return BP_ERR_NOT_FOUND;
  if (e != BP_SUCCESS) return e;
  *address = svc.BeginOfTabAddr;
  return BP_SUCCESS;
}

// Finds the data offset a site gives for an item. Success with an offset of 0 means the port does
// not list the item; BP_NO_DATA means it does, but without data. With BP_FILTERED the offset is
// still set.
ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT code, SINT item, UINT32* offset) {
  *offset = 0;
  if (!BP_bPresent(table->SiteDataTab)) return BP_ERR_TABLE;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  BP_SITE site{};
  if ((e = BP_eSite(table, code, &site)) != BP_SUCCESS) return e;
  SINT q = 0;
  if ((e = bp_ConvertSiteQualifier(static_cast<UINT16>(BP_u32Word(table->ChartId, site.uRecord)), &q)) != BP_SUCCESS)
    return e;
  UINT32 first = 0;
  SINT n = 0;
  if ((e = BP_eServiceList(table, site, &first, &n)) != BP_SUCCESS) return e;
  for (SINT k = 0; k < n; k++) {
    const UINT32 entry = first + SERVICE_ENTRY * static_cast<UINT32>(k);
    if (static_cast<SINT>(BP_u32Word(table->ChartId, entry)) != item) continue;
    *offset = BP_u32Long(table->ChartId, entry + 2);
    if (*offset == 0) return BP_eClose(table, BP_NO_DATA);
    return BP_eClose(table, BP_bQualifierAccepts(table, q) ? BP_SUCCESS : BP_FILTERED);
  }
  return BP_eClose(table, BP_SUCCESS);
}

// Reports a block's kind, length and reference without copying its data, so a caller can learn the
// length before reading. The outputs are written only on success.
ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, SINT item, UINT32 offset, UINT32* kind, UINT32* length,
                                    SINT* referenceType, UINT32* referenceOffset) {
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  UINT32 data = 0, l = 0, k = 0, rt = 0, ro = 0;
  if ((e = DataBlock(table, item, offset, &data, &l, &k, &rt, &ro)) != BP_SUCCESS) return e;
  *kind = k;
  *length = l;
  *referenceType = static_cast<SINT>(rt);
  *referenceOffset = ro;
  return BP_eClose(table, BP_SUCCESS);
}

// *position is the start on entry and the block's total length on return, so a caller reading in
// pieces must keep its own place and set it before each call. For 1000 bytes, position 600 and max
// 300 deliver bytes 600 to 899, if the buffer holds them, and *position becomes 1000.
ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, SINT item, UINT32 offset, SINT* position, UC_BUFFER* out,
                                      SINT max) {
  out->Count = 0;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  UINT32 data = 0, l = 0;
  if ((e = DataBlock(table, item, offset, &data, &l, nullptr, nullptr, nullptr)) != BP_SUCCESS) return e;
  // Taken before *position is overwritten with the length; a negative start counts as 0.
  const UINT32 from = *position < 0 ? 0u : static_cast<UINT32>(*position);
  *position = static_cast<SINT>(l);
  // The test also keeps l - from from wrapping. A start at or past the end gives success with a
  // Count of 0.
  if (from < l) Deliver(table->ChartId, data + from, l - from, max, out);
  return BP_eClose(table, BP_SUCCESS);
}

ERRORCODE bp_GetPortServiceData(BPTABLE* table, SINT item, UINT32 offset, SINT* length, UC_BUFFER* out, SINT max) {
  *length = 0;
  // The length argument doubles as the position: it goes in as 0 to read from the start and comes
  // back as the total length, which can exceed out->Count when max or the buffer is smaller.
  return bp_GetPortServiceDataOffset(table, item, offset, length, out, max);
}

// Copies part of a common data block, found by its id. The total length is not returned; a caller
// reading in pieces advances start by Count until a successful call delivers 0 bytes.
ERRORCODE bp_GetnCommonData(BPTABLE* table, SINT id, SINT start, SINT max, UC_BUFFER* out) {
  out->Count = 0;
  if (!BP_bPresent(table->ItemToTableTab)) return BP_NO_ITEM_TO_TABLE;
  if (!BP_bPresent(table->CommonDataTab) || table->CommonDataTab.nrecords <= 0) return BP_ERR_NOT_FOUND;
  ERRORCODE e = BP_ePresence(table);
  if (e != BP_SUCCESS) return e;
  for (SINT i = 1; i <= table->CommonDataTab.nrecords; i++) {
    UINT32 rec = 0;
    if ((e = BP_eRecord(table->CommonDataTab, i, 8, &rec)) != BP_SUCCESS) return e;
    if (static_cast<SINT>(BP_u32Word(table->ChartId, rec)) != id) continue;
    const UINT32 length = BP_u32Word(table->ChartId, rec + 2);
    UINT32 data = 0;
    // The full length is required to lie in the table even if only the tail is wanted, so any
    // start below it is valid for the copy.
    if ((e = BP_eOffset(table->CommonDataTab, BP_u32Long(table->ChartId, rec + 4), length, &data)) != BP_SUCCESS)
      return e;
    const UINT32 from = start < 0 ? 0u : static_cast<UINT32>(start);
    if (from < length) Deliver(table->ChartId, data + from, length - from, max, out);
    return BP_eClose(table, BP_SUCCESS);
  }
  return BP_eClose(table, BP_ERR_NOT_FOUND);
}

ERRORCODE bp_GetCommonData(BPTABLE* table, SINT id, UC_BUFFER* out, SINT max) {
  // The order of max and out differs between the two functions.
  return bp_GetnCommonData(table, id, 0, max, out);
}
