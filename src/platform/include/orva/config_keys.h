/* Every setting of the platform library: key, compiled default, meaning.
 * Read with orva::config_get(key, default); set with orva_config() or env ORVA_<KEY>.
 * Append-only, one section per module. */
#ifndef ORVA_CONFIG_KEYS_H
#define ORVA_CONFIG_KEYS_H

/* ---- runtime ---- */
/* "logtail.challenge" = "OrvaTail2Log!": the 13-character constant appended to the log-tail
 * challenge before hashing; log-tail client tools must use the same. */
#define ORVA_CFG_LOGTAIL_CHALLENGE "logtail.challenge"
#define ORVA_CFG_LOGTAIL_CHALLENGE_DEF "OrvaTail2Log!"
/* "logtail.bind_addr" = "127.0.0.1": the address the log-tail server listens on
 * ("0.0.0.0" for every address). */
#define ORVA_CFG_LOGTAIL_BIND "logtail.bind_addr"
#define ORVA_CFG_LOGTAIL_BIND_DEF "127.0.0.1"
/* "logtail.answer_window_ms" = 3000: how long a log-tail client has to answer the
 * challenge. */
#define ORVA_CFG_LOGTAIL_ANSWER_MS "logtail.answer_window_ms"
#define ORVA_CFG_LOGTAIL_ANSWER_MS_DEF 3000
/* "crypto.twofish_default_key" = "5e0a9c3f71b2d84e6a1f0c9b3d7e2a58": the Twofish key text
 * used when a key is made from an empty text. */
#define ORVA_CFG_TWOFISH_DEFAULT_KEY "crypto.twofish_default_key"
#define ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF "5e0a9c3f71b2d84e6a1f0c9b3d7e2a58"

/* ---- cloud ---- */

/* ---- tls ---- */

/* ---- conn ---- */

/* ---- session ---- */

/* ---- cloudrec ---- */

#endif
