// Keeps the library non-empty while its modules are added.
namespace orva::media {
const char *version() { return "1.0"; }
}
