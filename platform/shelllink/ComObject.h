// The component-object services the shell link component drives: result codes, class
// identifiers, objects seen through interfaces, a factory that creates them by class and
// the interface cast that fails with "Interface not supported".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/Translate.h"

// On Windows the result codes are the system's own (with the same values), so that its
// headers and ours agree whichever comes first.
#ifdef _WIN32
#include <windows.h>
#else
namespace setup {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

inline bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
inline bool FAILED(HRESULT hr) {
  return hr < 0;
}

}  // namespace setup
#endif

namespace setup {

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::array<std::uint8_t, 8> data4;
  bool operator==(const GUID&) const = default;
};

inline constexpr GUID CLSID_ShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The root of every interface; an object is kept alive by the references held to it,
// whichever interface they see it through.
class IUnknown {
 public:
  virtual ~IUnknown() = default;
};

// The system's message for a failure code, as an error object.
EOleSysError OleSysError(HRESULT code);

// Creates component objects by class, as the system's object services do.
class ComObjectFactory {
 public:
  virtual ~ComObjectFactory() = default;
  // A new object of the class; raises EOleSysError when it cannot be made.
  virtual std::shared_ptr<IUnknown> CreateComObject(const GUID& clsid) const = 0;
};

// The same object seen through another of its interfaces.
template <typename Interface>
std::shared_ptr<Interface> InterfaceCast(const std::shared_ptr<IUnknown>& object) {
  auto view = std::dynamic_pointer_cast<Interface>(object);
  if (!view) throw EIntfCastError(_(N_("Interface not supported")));
  return view;
}

}  // namespace setup
