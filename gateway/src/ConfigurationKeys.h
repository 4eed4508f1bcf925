#pragma once
// Mivora.ini and the keys the library reads from it, for the send (Configuration.cpp)
// and for diagnostics (UnknownKeys.cpp).
#include <string_view>

#include "gateway/ConnectionSettings.h"
#include "gateway/IniFile.h"

namespace gateway {

inline constexpr std::string_view kFileName = "Mivora.ini";

// Every key the library reads, in the order of ConfigurationFile.
inline constexpr IniKey kWanted[] = {{u"GERAL", u"TIPO"},
                                     {u"LOGIN", u"LOGIN"},
                                     {u"LOGIN", u"SENHA"},
                                     {u"LOGIN", u"FROM"},
                                     {kConnectionSection, kServerKey},
                                     {kConnectionSection, kConnectTimeoutKey},
                                     {kConnectionSection, kReadTimeoutKey}};
inline constexpr std::u16string_view kSections[] = {u"GERAL", u"LOGIN", kConnectionSection};

}  // namespace gateway
