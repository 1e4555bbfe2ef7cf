/*
 * Puts a window procedure in front of a control's own, so that two kinds of message get the form's
 * answer and the rest pass through. AttachControlBehaviour works out a Behaviour for the control,
 * and Attach hangs a heap copy of it on the window, where ControlProcedure finds it at each
 * message until WM_NCDESTROY frees it. A screen reader's request goes to AnswerWithName, which
 * wraps the system's standard accessible object in a NamedAccessible; if that fails, the control
 * answers for itself. A wheel message is dropped where the combo box's rule says so.
 */
#include "windows_api.h"
// windows_api.h first
#include <oleacc.h>

#include <string>

#include "form_rules.h"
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
  // decltype takes the signature from the header without referring to the function itself, so
  // nothing here has to be linked. The members stay null until LoadAccessibility finds them.
  decltype(&::CreateStdAccessibleObject) createStandard = nullptr;
  decltype(&::LresultFromObject) resultFrom = nullptr;
  decltype(&::SysAllocString) allocateString = nullptr;
};

// A null address stays null through both casts, which is how LoadAccessibility notices a function
// that was not found.
template <typename Function>
Function As(FARPROC found) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

// Each name is looked up in a GetProcAddress call of its own, as the CE calls test reads them.
const Accessibility* LoadAccessibility() {
  // Runs once, on the first request, and its outcome is kept for the life of the process: a failed
  // load is not tried again. The libraries are not freed, so the pointers stay valid for
  // accessible objects that outlive their control.
  static const Accessibility loaded = [] {
    const HMODULE oleacc = ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE oleaut = ::LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Accessibility found;
    if (oleacc != nullptr) {
      found.createStandard =
          As<decltype(found.createStandard)>(::GetProcAddress(oleacc, "CreateStdAccessibleObject"));
      found.resultFrom =
          As<decltype(found.resultFrom)>(::GetProcAddress(oleacc, "LresultFromObject"));
    }
    if (oleaut != nullptr)
      found.allocateString =
          As<decltype(found.allocateString)>(::GetProcAddress(oleaut, "SysAllocString"));
    return found;
  }();
  // All three or nothing: with SysAllocString missing, for instance, the caller gets null even
  // though oleacc was loaded, and so needs no check of its own before each call.
  const bool complete = loaded.createStandard && loaded.resultFrom && loaded.allocateString;
  return complete ? &loaded : nullptr;
}

// The type tag is tested first, since lVal means something only under VT_I4. A child element, such
// as VT_I4 with 1, is not the control itself and is left to the standard object.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The control's standard accessible object, with the form's name for the control itself.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to standard, without an AddRef; the destructor gives it
  // back. The name is copied, because a screen reader may hold this object after the control and
  // its Behaviour are gone.
  NamedAccessible(IAccessible* standard, HWND control, const std::wstring& name,
                  const Accessibility& api)
      : standard_(standard), control_(control), name_(name), api_(api) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // These three must lead back to this object: handed on to the standard one, they would return
    // an object without the form's name.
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
    // The count is returned from the local, as the member no longer exists after the delete.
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
    // Checked only on this path, because the next line writes through the pointer. The string then
    // belongs to the caller, as COM has it for results.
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
    // The standard answer stands for a child element, when there is nowhere to write, and when it
    // gave a string, even an empty one. Success with a null string counts as none.
    if (!IsSelf(child) || value == nullptr || (SUCCEEDED(standard) && *value != nullptr))
      return standard;
    const int length = ::GetWindowTextLengthW(control_);
    // One more than the length, for the terminating null that GetWindowTextW writes: "abc" has
    // length 3, gets a buffer of 4, and the copied count of 3 then trims it. An empty control
    // still gets a buffer of 1.
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    // Trimmed to what was really copied, as the length asked for beforehand may be larger than the
    // text.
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
  // Private, so that the object can only live on the heap and end through Release.
  ~NamedAccessible() { standard_->Release(); }

  IAccessible* standard_;
  HWND control_;
  std::wstring name_;
  // Refers to the static in LoadAccessibility, which outlasts the objects made here.
  const Accessibility& api_;
  // The creator's own reference, which AnswerWithName gives up once the result is made.
  LONG references_ = 1;
};

// A screen reader's request for the control's client object: the standard one, named.
LRESULT AnswerWithName(HWND control, WPARAM flags, const std::wstring& name) {
  const Accessibility* api = LoadAccessibility();
  // Zero tells ControlProcedure that there is no answer, and the request goes on to the control's
  // own procedure.
  if (api == nullptr) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(api->createStandard(control, OBJID_CLIENT, kIidAccessible,
                                 reinterpret_cast<void**>(&standard))) ||
      standard == nullptr)
    return 0;
  // From here the wrapper owns the reference to the standard object, so it is not released
  // separately.
  auto* named = new NamedAccessible(standard, control, name, *api);
  const LRESULT result = api->resultFrom(kIidAccessible, flags, named);
  named->Release();  // the result holds its own reference
  return result;
}

// What one window needs to know. Each window owns its own copy, through GWLP_USERDATA.
struct Behaviour {
  std::wstring name;   // empty: the standard object's own
  HWND box = nullptr;  // the drop-down box whose wheel rule this window keeps (it, or its edit)
  // Filled in by Attach, once the procedure has been exchanged.
  WNDPROC previous = nullptr;
};

// True for the box itself and for its edit, which is a child window of it. GetFocus gives null
// when the focus is not with this thread's windows, and that counts as no.
bool KeyboardIn(HWND box) {
  const HWND focus = ::GetFocus();
  return focus != nullptr && (focus == box || ::IsChild(box, focus));
}

// In front of the control's own procedure (GWLP_WNDPROC), the behaviour in GWLP_USERDATA, which
// the system's controls leave to the program.
LRESULT CALLBACK ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* behaviour = reinterpret_cast<Behaviour*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Without a Behaviour the earlier procedure is not known, so only the system's default is left.
  if (behaviour == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  // Copied out first, because WM_NCDESTROY deletes the Behaviour before the call at the end needs
  // this.
  const WNDPROC previous = behaviour->previous;
  switch (message) {
    case WM_GETOBJECT:
      // OBJID_CLIENT is the negative LONG -4. In a 64-bit lParam it may arrive as 0xFFFFFFFC
      // without its sign; the cast makes both forms compare equal.
      if (!behaviour->name.empty() && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        if (const LRESULT answer = AnswerWithName(window, wParam, behaviour->name); answer != 0)
          return answer;
      }
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The question is put to the box even when the message reached its edit, so both windows
      // keep one rule. Returning 0 without the earlier procedure keeps the selection as it is.
      if (behaviour->box != nullptr &&
          !WheelTurnsList(KeyboardIn(behaviour->box),
                          ::SendMessageW(behaviour->box, CB_GETDROPPEDSTATE, 0, 0) != 0))
        return 0;
      break;
    // The last message a window gets. The window's pointers are put back before the delete, and
    // the message still goes on, so that the control can clean up after itself.
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete behaviour;
      break;
    default:
      break;
  }
  return ::CallWindowProcW(previous, window, message, wParam, lParam);
}

// The Behaviour is stored before the procedure is exchanged, so ControlProcedure finds it from its
// first message on.
void Attach(HWND window, const Behaviour& behaviour) {
  auto* kept = new Behaviour(behaviour);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(kept));
  kept->previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProcedure)));
  // The exchange failed and the control still runs its own procedure, so nothing would ever free
  // the copy at WM_NCDESTROY.
  if (kept->previous == nullptr) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete kept;
  }
}

}  // namespace

void AttachControlBehaviour(const DialogTemplate& form, const Win32Control& control) {
  Behaviour behaviour;
  const std::u16string name = AccessibleNameOf(form, control.entry());
  // Copied unit by unit, which loses nothing, as wchar_t is 16 bits wide here.
  behaviour.name.assign(name.begin(), name.end());
  if (control.kind() == ControlClass::kComboBox) {
    behaviour.box = control.handle();
    // The drop-down box's edit takes the keyboard, and a screen reader reads it.
    if (const HWND edit = ::GetWindow(control.handle(), GW_CHILD); edit != nullptr)
      Attach(edit, behaviour);
  }
  // A control with neither a name nor a wheel rule keeps its own procedure and is not touched.
  if (!behaviour.name.empty() || behaviour.box != nullptr) Attach(control.handle(), behaviour);
}

}  // namespace fw::detail
