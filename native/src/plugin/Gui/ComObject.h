#pragma once
// What every COM object we hand to Windows needs: a reference count and QueryInterface.
// The count is atomic, as system threads call some of these objects (the audio device
// notifications); the object deletes itself when the last reference goes.
#include <unknwn.h>

#include <atomic>

namespace strobe95 {

// Our own declarations of interfaces carry their id as kIid; the system's headers give
// theirs to __uuidof.
template <class Interface>
constexpr const IID& interfaceId() {
  if constexpr (requires { Interface::kIid; }) {
    return Interface::kIid;
  } else {
    return __uuidof(Interface);
  }
}

// Derived implements the methods of Interfaces; QueryInterface answers IUnknown and each
// of them.
template <class Derived, class First, class... More>
class ComObject : public First, public More... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto offer = [&](void* as, const IID& id) {
      if (*out == nullptr && IsEqualIID(iid, id)) *out = as;
    };
    offer(static_cast<First*>(this), IID_IUnknown);
    offer(static_cast<First*>(this), interfaceId<First>());
    (offer(static_cast<More*>(this), interfaceId<More>()), ...);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;  // Release deletes the derived object itself

 private:
  std::atomic<ULONG> references_{1};  // whichever thread Windows calls on
};

}  // namespace strobe95
