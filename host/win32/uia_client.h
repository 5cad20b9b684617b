/*
 * Lays out COM vtables by hand, so a method's position decides what is called and its name does
 * not. Moving, adding or dropping a method above a used one sends calls to the wrong function.
 * IAutomation is the entry: it turns a window into an IElement and builds the ICondition that the
 * element's search takes, and the found element then gives up its properties. Interface pointers
 * handed out this way are the caller's to release.
 */
#pragma once
// The few UI Automation client interfaces the Widgets probe uses. The compiler's headers
// lack them; only the slots up to the last method we call are laid out, in the documented
// order, each unused slot as a placeholder.
#include <windows.h>
#include <oaidl.h>

namespace vlm::win32::uia {

inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// Has to be passed explicitly when the object is created: IAutomation carries no uuid attribute
// for __uuidof to read.
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};

inline constexpr int kAutomationIdPropertyId = 30011;
// The value arrives as an array of four doubles: left, top, width, height. With left 100 and width
// 40 the right edge is 140.
inline constexpr int kBoundingRectanglePropertyId = 30001;
// Covers children at any depth but not the starting element itself.
inline constexpr int kTreeScopeDescendants = 4;

// Adds no slots of its own, as conditions are just passed back to the search.
struct ICondition : IUnknown {};

// IUnknown fills slots 0 to 2, so SetFocus is slot 3 and GetCurrentPropertyValue slot 10.
struct IElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtimeId) = 0;
  // Finding nothing still counts as success and leaves null in found, so check the pointer as well
  // as the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, ICondition* condition, IElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, ICondition* condition, IUnknown** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, ICondition*, IUnknown*, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, ICondition*, IUnknown*, IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown*, IElement**) = 0;
  // The caller clears the VARIANT, which may own a string or an array.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int propertyId, VARIANT* value) = 0;
};

// Slots start at 3 here too: ElementFromHandle is 6 and CreatePropertyCondition 23.
struct IAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(IElement*, IElement*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND hwnd, IElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(IUnknown*, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(HWND, IUnknown*, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT, IUnknown*, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(IUnknown*, IElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(ICondition*, IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(ICondition**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(ICondition**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(ICondition**) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUnknown**) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(ICondition**) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition(ICondition**) = 0;
  // The VARIANT goes by value and its type must suit the property, a BSTR for the automation id.
  // That string stays the caller's to free.
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int propertyId, VARIANT value, ICondition** condition) = 0;
};

}  // namespace vlm::win32::uia
