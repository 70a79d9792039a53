// The read seam of the chart reader.
#include "engine/ch2/ch2_read.h"

#include <atomic>

namespace {

// Routes each chart read through a table of function pointers held in one atomic pointer, so a
// newly installed table takes effect from the next call.
const CH2_READ_HOOKS s_sHostHooks = {ch2_ReadByte, ch2_ReadWord, ch2_ReadLong, ch2_ReadBlock, ap_CheckFile};
std::atomic<const CH2_READ_HOOKS*> s_psHooks{&s_sHostHooks};

}  // namespace

void CH2_vSetReadHooks(const CH2_READ_HOOKS* hooks) { s_psHooks.store(hooks ? hooks : &s_sHostHooks); }

UCHAR CH2_ucReadByte(CHARTCONTEXT2* context) { return s_psHooks.load()->ch2_ReadByte(context); }
UINT16 CH2_usReadWord(CHARTCONTEXT2* context) { return s_psHooks.load()->ch2_ReadWord(context); }
UINT32 CH2_ulReadLong(CHARTCONTEXT2* context) { return s_psHooks.load()->ch2_ReadLong(context); }
void CH2_vReadBlock(void* destination, UINT32 count, CHARTCONTEXT2* context) {
  s_psHooks.load()->ch2_ReadBlock(destination, count, context);
}
BOOL CH2_bCheckFile(SINT chartId, const char* name) {
  // Loaded once, so the null test and the call use the same table even if CH2_vSetReadHooks swaps
  // it in between.
  const CH2_READ_HOOKS* h = s_psHooks.load();
  return h->ap_CheckFile ? h->ap_CheckFile(chartId, name) : FALSE;
}
