/*
 * Organization and application names shared by the program.
 */
#pragma once
namespace orva::app {
inline constexpr const char *kOrganization = "appData";
inline constexpr const char *kApplication = "orvaCMS";
}  // namespace orva::app
