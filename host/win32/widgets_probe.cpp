/*
 * Publishes the left edge of the Widgets button in the Windows taskbar from a background thread.
 * ProbeThreadMain owns the COM apartment and one automation client; in each round it calls
 * FindWidgetsLeft and stores the answer in the shared atomic widgetsLeft, where -1 means no usable
 * edge. Between rounds it sleeps on the wake event, so setting stop first and signalling wake
 * second ends the thread without waiting out the period.
 */
#include "widgets_probe.h"

#include <objbase.h>
#include <oleauto.h>

#include "registry.h"
#include "uia_client.h"

namespace vlm::win32 {

WidgetsProbe::WidgetsProbe() : wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
WidgetsProbe::~WidgetsProbe() {
  if (wake) CloseHandle(wake);
}

namespace {

// How often the probe looks again: the button moves only when the taskbar is rearranged.
constexpr DWORD kProbePeriodMs = 5000;

// Returns -1 as soon as a step fails. The client is created on first need and left in the caller's
// pointer, so later rounds reuse it.
int FindWidgetsLeft(uia::IAutomation*& automation) {
  DWORD alignment = 0;
  if (!ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", L"TaskbarAl", &alignment) ||
      alignment != 0)
    return -1;
  if (!automation) {
    void* created = nullptr;
    if (FAILED(CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIidIUIAutomation,
                                &created)) ||
        !created)
      return -1;
    automation = static_cast<uia::IAutomation*>(created);
  }
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!taskbar) return -1;
  int result = -1;
  uia::IElement* root = nullptr;
  uia::ICondition* condition = nullptr;
  uia::IElement* button = nullptr;
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_BSTR;
  id.bstrVal = SysAllocString(L"WidgetsButton");
  // Each step needs the pointer from the one before; the releases below cope with a chain that
  // broke halfway.
  if (id.bstrVal && SUCCEEDED(automation->ElementFromHandle(taskbar, &root)) && root &&
      SUCCEEDED(automation->CreatePropertyCondition(uia::kAutomationIdPropertyId, id, &condition)) && condition &&
      SUCCEEDED(root->FindFirst(uia::kTreeScopeDescendants, condition, &button)) && button) {
    VARIANT rect;
    VariantInit(&rect);
    // The bounding rectangle comes as four doubles: left, top, width, height.
    if (SUCCEEDED(button->GetCurrentPropertyValue(uia::kBoundingRectanglePropertyId, &rect)) &&
        rect.vt == (VT_ARRAY | VT_R8) && rect.parray) {
      double* values = nullptr;
      LONG lower = 0, upper = -1;
      SafeArrayGetLBound(rect.parray, 1, &lower);
      SafeArrayGetUBound(rect.parray, 1, &upper);
      // Bounds are inclusive: 0 to 3 gives 4 values. The start values 0 and -1 count as none.
      if (upper - lower + 1 >= 4 && SUCCEEDED(SafeArrayAccessData(rect.parray, reinterpret_cast<void**>(&values)))) {
        const int left = static_cast<int>(values[0]);
        const int right = static_cast<int>(values[0] + values[2]);
        // A button of zero width is rejected: left 12, width 0 gives right 12, so the result stays
        // -1.
        if (left < right) result = left;
        SafeArrayUnaccessData(rect.parray);
      }
    }
    VariantClear(&rect);
  }
  VariantClear(&id);
  if (button) button->Release();
  if (condition) condition->Release();
  if (root) root->Release();
  return result;
}

}  // namespace

// The thread's own shared_ptr keeps the event and the atomics alive until the loop has ended.
void WidgetsProbe::ProbeThreadMain(std::shared_ptr<WidgetsProbe> probe) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  uia::IAutomation* automation = nullptr;
  while (!probe->stop.load()) {
    probe->widgetsLeft.store(FindWidgetsLeft(automation));
    probe->rounds.fetch_add(1);
    WaitForSingleObject(probe->wake, kProbePeriodMs);
  }
  // The client must be released while the COM apartment still exists.
  if (automation) automation->Release();
  if (SUCCEEDED(init)) CoUninitialize();
}

}  // namespace vlm::win32
