#include "windows_api.h"
// windows_api.h first
#include <commctrl.h>
#include <oleacc.h>

#include <map>
#include <string>

#include "win32_control_behaviour.h"

namespace fw::detail {

namespace {

// Spelled out: the import libraries' IID_IAccessible symbol is not this GUID in every MinGW
// release, and a wrong one makes every screen reader's request fail.
constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// oleacc and oleaut32 come in only when a screen reader first asks, from the system folder,
// so that a start without one loads neither.
struct Accessibility {
  decltype(&::CreateStdAccessibleObject) createStandard = nullptr;
  decltype(&::LresultFromObject) resultFrom = nullptr;
  decltype(&::SysAllocString) allocateString = nullptr;
};

template <typename Function>
Function Exported(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const Accessibility* LoadAccessibility() {
  static const Accessibility loaded = [] {
    const HMODULE oleacc = ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE oleaut = ::LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Accessibility found;
    found.createStandard =
        Exported<decltype(found.createStandard)>(oleacc, "CreateStdAccessibleObject");
    found.resultFrom = Exported<decltype(found.resultFrom)>(oleacc, "LresultFromObject");
    found.allocateString = Exported<decltype(found.allocateString)>(oleaut, "SysAllocString");
    return found;
  }();
  const bool complete = loaded.createStandard && loaded.resultFrom && loaded.allocateString;
  return complete ? &loaded : nullptr;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The control's standard accessible object, with the form's name for the control itself.
class NamedAccessible final : public IAccessible {
 public:
  NamedAccessible(IAccessible* standard, HWND control, const std::wstring& name,
                  const Accessibility& api)
      : standard_(standard), control_(control), name_(name), api_(api) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidAccessible) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return standard_->QueryInterface(iid, object);  // IEnumVARIANT, IOleWindow, ...
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = ::InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
  }

  // IAccessible: the name is the form's; everything else the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child)) return standard_->get_accName(child, name);
    if (name == nullptr) return E_INVALIDARG;
    *name = api_.allocateString(name_.c_str());
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  // A field's value is its text. Some standard objects (Wine's for a combo box) give none:
  // then the control's own text.
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    const HRESULT standard = standard_->get_accValue(child, value);
    if (!IsSelf(child) || value == nullptr || (SUCCEEDED(standard) && *value != nullptr))
      return standard;
    const int length = ::GetWindowTextLengthW(control_);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control_, text.data(), static_cast<int>(text.size()))));
    *value = api_.allocateString(text.c_str());
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
    return standard_->accSelect(how, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~NamedAccessible() { standard_->Release(); }

  IAccessible* standard_;
  HWND control_;
  std::wstring name_;
  const Accessibility& api_;
  LONG references_ = 1;
};

// A screen reader's request for the control's client object: the standard one, named.
LRESULT AnswerWithName(HWND control, WPARAM flags, const std::wstring& name) {
  const Accessibility* api = LoadAccessibility();
  if (api == nullptr) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(api->createStandard(control, OBJID_CLIENT, kIidAccessible,
                                 reinterpret_cast<void**>(&standard))) ||
      standard == nullptr)
    return 0;
  auto* named = new NamedAccessible(standard, control, name, *api);
  const LRESULT result = api->resultFrom(kIidAccessible, flags, named);
  named->Release();  // the result holds its own reference
  return result;
}

struct Behaviour {
  std::wstring name;  // empty: the standard object's own
  bool wheelOnlyWhenFocused = false;
  HWND box = nullptr;  // the combo box whose wheel rule this window keeps (it, or its edit)
};

constexpr UINT_PTR kSubclassId = 0x7a75;  // one subclass of ours per control

// A combo box takes the wheel only while it, or its edit, has the focus, or its list is
// dropped down (the list itself is another window); otherwise the wheel goes nowhere.
bool WheelBelongsToBox(HWND box) {
  const HWND focus = ::GetFocus();
  if (focus != nullptr && (focus == box || ::IsChild(box, focus))) return true;
  return ::SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

LRESULT CALLBACK ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
  auto* behaviour = reinterpret_cast<Behaviour*>(data);
  switch (message) {
    case WM_GETOBJECT:
      if (!behaviour->name.empty() && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        if (const LRESULT answer = AnswerWithName(window, wParam, behaviour->name); answer != 0)
          return answer;
      }
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (behaviour->wheelOnlyWhenFocused && !WheelBelongsToBox(behaviour->box)) return 0;
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(window, &ControlProcedure, kSubclassId);
      delete behaviour;
      break;
    default:
      break;
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}

void Attach(HWND window, Behaviour behaviour) {
  auto* kept = new Behaviour(std::move(behaviour));
  if (!::SetWindowSubclass(window, &ControlProcedure, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(kept)))
    delete kept;
}

// A label's text on one line: its line breaks and runs of blanks as single spaces.
std::wstring OneLine(std::u16string_view text) {
  std::wstring line;
  bool blank = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += L' ';
    blank = false;
    line += static_cast<wchar_t>(c);
  }
  return line;
}

}  // namespace

void AttachControlBehaviour(HWND form, const DialogTemplate& data) {
  // Each control's name: its own accessibleName, else the text of the label standing for it.
  std::map<unsigned, std::wstring> names;
  for (const ControlTemplate& entry : data.controls) {
    if (!entry.accessibleName.empty()) names[entry.id] = OneLine(entry.accessibleName);
  }
  for (const ControlTemplate& entry : data.controls) {
    if (entry.kind == ControlClass::kStatic && entry.labelFor != 0)
      names.try_emplace(entry.labelFor, OneLine(entry.text));
  }
  for (const ControlTemplate& entry : data.controls) {
    if (entry.kind == ControlClass::kStatic) continue;
    const HWND control = ::GetDlgItem(form, static_cast<int>(entry.id));
    if (control == nullptr) continue;
    const auto named = names.find(entry.id);
    Behaviour behaviour;
    if (named != names.end()) behaviour.name = named->second;
    if (entry.kind == ControlClass::kComboBox) {
      behaviour.wheelOnlyWhenFocused = true;
      behaviour.box = control;
      // The drop-down box's edit takes the keyboard, and a screen reader reads it.
      if (const HWND edit = ::GetWindow(control, GW_CHILD); edit != nullptr)
        Attach(edit, behaviour);
    }
    if (!behaviour.name.empty() || behaviour.wheelOnlyWhenFocused) Attach(control, behaviour);
  }
}

}  // namespace fw::detail
