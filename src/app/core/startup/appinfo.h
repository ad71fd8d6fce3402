#pragma once
namespace orva::app {
inline constexpr const char *kOrganization = "appData";
inline constexpr const char *kApplication = "orvaCMS";
// The untranslated application name (window titles, auto-start entry, data folder).
inline constexpr const char *kDisplayName = "Orvane CMS";
}  // namespace orva::app
