/*
 * Holds the process-wide settings record: a default static one, replaced by whichever record
 * SetAppData last installed until nullptr clears it.
 */
#include "app/main_h.h"

namespace velnari {

namespace {

TAppData*& CurrentAppData() {
  static TAppData* current = nullptr;
  return current;
}

}  // namespace

TAppData& AppData() {
  if (TAppData* current = CurrentAppData()) return *current;
  static TAppData process_data;
  return process_data;
}

void SetAppData(TAppData* data) { CurrentAppData() = data; }

}  // namespace velnari
