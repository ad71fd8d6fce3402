/* Every setting of the platform library: key, compiled default, meaning.
 * Read with orva::config_get(key, default); set with orva_config() or env ORVA_<KEY>.
 * Append-only, one section per module. */
#ifndef ORVA_CONFIG_KEYS_H
#define ORVA_CONFIG_KEYS_H

/* ---- runtime ---- */

/* ---- cloud ---- */

/* ---- tls ---- */

/* ---- conn ---- */

/* ---- session ---- */

/* ---- cloudrec ---- */

#endif
