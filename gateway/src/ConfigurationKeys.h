#pragma once
// Mivora.ini and the keys the library reads from it, for the send (Configuration.cpp)
// and for diagnostics (UnknownKeys.cpp).
#include <string_view>

#include "IniLookup.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/IniFile.h"

namespace gateway {

inline constexpr std::string_view kFileName = "Mivora.ini";

inline constexpr std::u16string_view kGeneralSection = u"GERAL";
inline constexpr std::u16string_view kAccountSection = u"LOGIN";

// Every key the library reads, in the order of ConfigurationFile; the keys of a section
// side by side, naming it by one view (the reader compares a header with each run once).
inline constexpr IniKey kWanted[] = {{kGeneralSection, u"TIPO"},           {kAccountSection, u"LOGIN"},
                                     {kAccountSection, u"SENHA"},          {kAccountSection, u"FROM"},
                                     {kConnectionSection, kServerKey},     {kConnectionSection, kConnectTimeoutKey},
                                     {kConnectionSection, kReadTimeoutKey}};
// The same keys prepared for the reader when the library is built.
inline constexpr IniLookup kLookup{kWanted};
inline constexpr std::u16string_view kSections[] = {kGeneralSection, kAccountSection, kConnectionSection};

}  // namespace gateway
