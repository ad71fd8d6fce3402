/* Every setting of the platform library: key, compiled default, meaning.
 * Read with orva::config_get(key, default); set with orva_config() or env ORVA_<KEY>.
 * Append-only, one section per module. */
#ifndef ORVA_CONFIG_KEYS_H
#define ORVA_CONFIG_KEYS_H

/* ---- runtime ---- */
/* "logtail.enable" = "0": "1" lets the device library start the log-tail server (which
 * streams the debug log to local clients that answer its challenge). */
#define ORVA_CFG_LOGTAIL_ENABLE "logtail.enable"
#define ORVA_CFG_LOGTAIL_ENABLE_DEF "0"
/* "logtail.challenge": the secret appended to the log-tail challenge before hashing; the
 * program generates one per installation and keeps it in its owner-only settings store,
 * and log-tail client tools read it from there. The server does not start without one:
 * the compiled value "OrvaTail2Log!" (the one the log-tail tools once shared) is public,
 * so anybody could compute the answer from it. */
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
/* "cloud.name_servers" = "127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4": the name servers asked
 * with "QueryA", in order (IPv4 texts separated by commas). */
#define ORVA_CFG_CLOUD_NAME_SERVERS "cloud.name_servers"
#define ORVA_CFG_CLOUD_NAME_SERVERS_DEF "127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4"
/* "cloud.host_vpolicy" = "vpolicy.orvane.test": the video-policy host name asked (its
 * address is the video-cloud host). */
#define ORVA_CFG_CLOUD_HOST_VPOLICY "cloud.host_vpolicy"
#define ORVA_CFG_CLOUD_HOST_VPOLICY_DEF "vpolicy.orvane.test"
/* "cloud.host_cpolicy" = "cpolicy.orvane.test": the connection-policy host name asked. */
#define ORVA_CFG_CLOUD_HOST_CPOLICY "cloud.host_cpolicy"
#define ORVA_CFG_CLOUD_HOST_CPOLICY_DEF "cpolicy.orvane.test"
/* "cloud.host_vcms" = "vcms.orvane.test": the video-CMS host name asked (its address is the
 * account server). */
#define ORVA_CFG_CLOUD_HOST_VCMS "cloud.host_vcms"
#define ORVA_CFG_CLOUD_HOST_VCMS_DEF "vcms.orvane.test"
/* "cloud.querya_timeout_ms" = 6000: bound of one "QueryA" query (connect, send, answer). */
#define ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS "cloud.querya_timeout_ms"
#define ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS_DEF 6000
/* "cloud.exchange_budget_us" = 15000000: bound of one cloud command's HTTPS exchange
 * (connect, handshake, request and reply together). */
#define ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US "cloud.exchange_budget_us"
#define ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US_DEF 15000000

/* ---- tls ---- */
/* "tls.ca_file" = "": a PEM file of extra trusted CAs for the cloud TLS connections (besides
 * the system CAs); tests point it at <build>/testca/ca.pem. */
#define ORVA_CFG_TLS_CA_FILE "tls.ca_file"
#define ORVA_CFG_TLS_CA_FILE_DEF ""

/* ---- conn ---- */
/* 8 ASCII letters mixed into the key of every enciphered RPC body; every party uses the same. */
#define ORVA_CFG_CONN_BODY_KEY "conn.body_key"
#define ORVA_CFG_CONN_BODY_KEY_DEF "OrvnBody"
/* Text appended to a device id before hashing it into the derived LAN login name (10 chars). */
#define ORVA_CFG_CONN_LAN_USER_SUFFIX "conn.lan_user_suffix"
#define ORVA_CFG_CONN_LAN_USER_SUFFIX_DEF "OrvaLanUsr"
/* Text appended to a device id before hashing it into the derived LAN password (8 chars). */
#define ORVA_CFG_CONN_LAN_PASS_SUFFIX "conn.lan_pass_suffix"
#define ORVA_CFG_CONN_LAN_PASS_SUFFIX_DEF "OrvaLanP"
/* Public platform account (user id, password) for NAT lookups, reports and connection hints. */
#define ORVA_CFG_CONN_PUBLIC_USER "conn.public_user"
#define ORVA_CFG_CONN_PUBLIC_USER_DEF "7f0a9c2e5b18d34f6a0c97e1b52d8f3a6c4e0b19"
#define ORVA_CFG_CONN_PUBLIC_PASS "conn.public_pass"
#define ORVA_CFG_CONN_PUBLIC_PASS_DEF "KorvexPlumaTide"
/* Time budget of one connection step in microseconds (read at library start). */
#define ORVA_CFG_CONN_TIME_BUDGET_US "conn.time_budget_us"
#define ORVA_CFG_CONN_TIME_BUDGET_US_DEF 5000000
/* Budget of the device's confirmation after a road was taken, in microseconds. */
#define ORVA_CFG_CONN_HANDSHAKE_US "conn.handshake_us"
#define ORVA_CFG_CONN_HANDSHAKE_US_DEF 3000000
/* How long a road that is ready waits for a preferred road still under way before it is
 * taken, in milliseconds (one poll step of the winner wait). */
#define ORVA_CFG_CONN_PREFER_WAIT_MS "conn.prefer_wait_ms"
#define ORVA_CFG_CONN_PREFER_WAIT_MS_DEF 200
/* Routable address that only serves to find the own LAN address (nothing is sent to it). */
#define ORVA_CFG_CONN_PROBE_ADDR "conn.probe_addr"
#define ORVA_CFG_CONN_PROBE_ADDR_DEF "198.51.100.1"
/* "push.key_block" = "OrvaPush2KeyBlock!v2": the 20 fixed characters of the 32-byte block a
 * push body key is made from (16 before and 4 after the header's ver, cmd and seq); the
 * push server uses the same. */
#define ORVA_CFG_PUSH_KEY_BLOCK "push.key_block"
#define ORVA_CFG_PUSH_KEY_BLOCK_DEF "OrvaPush2KeyBlock!v2"
/* "lansearch.max_devices" = 1024: the most devices one LAN search keeps (far above any real
 * LAN); answers of further devices are counted, logged and dropped, so a host that floods
 * the search with forged answers cannot make it grow. */
#define ORVA_CFG_LANSEARCH_MAX_DEVICES "lansearch.max_devices"
#define ORVA_CFG_LANSEARCH_MAX_DEVICES_DEF 1024

/* ---- session ---- */
/* "session.hb_interval_ms" = 4000: time between two heartbeats of a device session; four
 * unanswered heartbeats end the session. */
#define ORVA_CFG_SESSION_HB_INTERVAL_MS "session.hb_interval_ms"
#define ORVA_CFG_SESSION_HB_INTERVAL_MS_DEF 4000
/* "session.reply_timeout_us" = 3000000: how long a device command waits for its answer when
 * the session was created with a reply time-out of 0. */
#define ORVA_CFG_SESSION_REPLY_TIMEOUT_US "session.reply_timeout_us"
#define ORVA_CFG_SESSION_REPLY_TIMEOUT_US_DEF 3000000
/* "session.free_delay_ms" = 7000: how long a cleaned session's record stays allocated before
 * the video library frees it. */
#define ORVA_CFG_SESSION_FREE_DELAY_MS "session.free_delay_ms"
#define ORVA_CFG_SESSION_FREE_DELAY_MS_DEF 7000
/* "session.read_slice_ms" = 500: longest single wait of a session's reader for data. */
#define ORVA_CFG_SESSION_READ_SLICE_MS "session.read_slice_ms"
#define ORVA_CFG_SESSION_READ_SLICE_MS_DEF 500
/* "session.max_frame_bytes" = 8388608: largest media frame reassembled from fragments;
 * larger frames are dropped. */
#define ORVA_CFG_SESSION_MAX_FRAME_BYTES "session.max_frame_bytes"
#define ORVA_CFG_SESSION_MAX_FRAME_BYTES_DEF 8388608

/* "session.ms_lookup_us" = 5000000: time budget of one media-server lookup ("GetMsInfo") at
 * the video-policy server: its connect, then the wait for the answer. */
#define ORVA_CFG_SESSION_MS_LOOKUP_US "session.ms_lookup_us"
#define ORVA_CFG_SESSION_MS_LOOKUP_US_DEF 5000000

/* ---- cloudrec ---- */
/* "cloudrec.media_key_material" = a 256-character text: the key material of enciphered
 * cloud-recording records; the media key is the 32 lowercase hexadecimal characters of its
 * MD5 digest. It must equal what the recording writer uses. Never logged. */
#define ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL "cloudrec.media_key_material"
#define ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL_DEF                     \
  "ftve4cpk96Rft0JdPJb6hhNNU6KcHAlXekglbRY4HZOdW8nQmKOhuC5SNVn3l1Ps" \
  "d6t93ynRSNvNllmUSGzTWYhIqVj8xwNVOdOnUSIvlxPflaGuxPqLOqzotVVLpYOf" \
  "w77PMqqM1qz1U7NYATlEhDBpcs6tVykkrZDzCMKMrZN2t8qxMyB64hvwqBkIkpmS" \
  "IbRlRUZppUJHnEo4mXYm7kBEvrII3PZGXqmDIcPMFQKPbAgLWhaFJ0SYe91iwO9V"
/* "cloudrec.read_timeout_ms" = 3000: longest wait for the next bytes of an object (the
 * answer head or the body); a store silent for longer ends the playback. */
#define ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS "cloudrec.read_timeout_ms"
#define ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS_DEF 3000
/* "cloudrec.progress_window_ms" = 10000 and "cloudrec.progress_min_bytes" = 16384: while an
 * object is read, every window of that many milliseconds (counted from its request) must
 * bring at least that many bytes; a store that drips slower ends the playback even though
 * each single wait gets a byte in time. */
#define ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS "cloudrec.progress_window_ms"
#define ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS_DEF 10000
#define ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES "cloudrec.progress_min_bytes"
#define ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES_DEF 16384
/* "cloudrec.connect_budget_ms" = 10000: bound of one object's TCP connect and TLS
 * handshake together. */
#define ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS "cloudrec.connect_budget_ms"
#define ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS_DEF 10000
/* "cloudrec.stop_wait_ms" = 2000: how long a stop waits for the reader's threads before it
 * leaves them to finish and free their state alone. */
#define ORVA_CFG_CLOUDREC_STOP_WAIT_MS "cloudrec.stop_wait_ms"
#define ORVA_CFG_CLOUDREC_STOP_WAIT_MS_DEF 2000
/* "cloudrec.max_record_bytes" = 8388608: largest record accepted from a store; a longer
 * length word is taken as corrupt data (the rest of that object is skipped). */
#define ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES "cloudrec.max_record_bytes"
#define ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES_DEF 8388608

/* ---- app (the program's own values, read through the same settings) ---- */
/* "app.core_code" = ORVA_REG_CORE_CODE_DEFAULT ("20417635"): the client code sent with a
 * registration. */
#define ORVA_CFG_APP_CORE_CODE "app.core_code"
/* "app.location_ip_service" = "": base address (https only) of the IP-location service a
 * device's location text comes from (".../location/ip"); empty: not asked. */
#define ORVA_CFG_APP_LOCATION_IP_SERVICE "app.location_ip_service"
/* "app.location_ip_key" = "3cD95b1e6f2a7d04e9c3b58a1f6d2e70": the program's access key of
 * that service. */
#define ORVA_CFG_APP_LOCATION_IP_KEY "app.location_ip_key"
#define ORVA_CFG_APP_LOCATION_IP_KEY_DEF "3cD95b1e6f2a7d04e9c3b58a1f6d2e70"
/* "app.location_geo_service" = "": base address (https only) of the reverse-geocoding service
 * (".../maps/api/geocode/json"); empty: not asked. */
#define ORVA_CFG_APP_LOCATION_GEO_SERVICE "app.location_geo_service"
/* "app.dns_web_service" = "": base address (http or https) of the public DNS's lookup-over-web
 * service the hub's host look-up asks ("<base>/d?dn=<name>") when the system resolver gives
 * nothing; empty: not asked. */
#define ORVA_CFG_APP_DNS_WEB_SERVICE "app.dns_web_service"
/* "app.cloudrec_endpoint" = "oss-cn-shenzhen.aliyuncs.com": the one object-store endpoint
 * host cloud replay hands the reader, whatever the recording's store kind; the request then
 * names "<bucket>.<host>". */
#define ORVA_CFG_APP_CLOUDREC_ENDPOINT "app.cloudrec_endpoint"
#define ORVA_CFG_APP_CLOUDREC_ENDPOINT_DEF "oss-cn-shenzhen.aliyuncs.com"

#endif
