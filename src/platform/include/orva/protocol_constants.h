/* Every constant that the client and the simulated world must agree on: ports, paths,
 * request ids, packet kinds, limits. Both sides include this header; nothing else is
 * shared between them except the generated protobuf field tables. Keys and credentials
 * are not constants: they are settings (orva/config.h). */
#ifndef ORVA_PROTOCOL_CONSTANTS_H
#define ORVA_PROTOCOL_CONSTANTS_H

/* ---- cloud account interface ---- */
#define ORVA_CLOUD_USER_PORT 8080                        /* account (user/device) server, TLS */
#define ORVA_CLOUD_USER_PATH "/apiv3/user"
#define ORVA_CLOUD_VIDEO_PORT 8083                       /* video-cloud server, TLS */
#define ORVA_CLOUD_VIDEO_PATH "/apiv3/video_cloud_service"
#define ORVA_QUERYA_PORT 443                             /* name servers: plain HTTP, bare line feeds */
#define ORVA_QUERYA_PATH "/query"
#define ORVA_QUERYA_REQUEST_ID 1321
/* The simulated world's default map; the client's settings default to the same values. */
#define ORVA_DEFAULT_NAME_SERVERS "127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4"
#define ORVA_DEFAULT_VPOLICY_HOST "vpolicy.orvane.test"  /* video policy -> video-cloud server */
#define ORVA_DEFAULT_CPOLICY_HOST "cpolicy.orvane.test"  /* connection policy -> platform servers */
#define ORVA_DEFAULT_VCMS_HOST "vcms.orvane.test"        /* video CMS -> account server */
#define ORVA_SIM_ACCOUNT_ADDR "127.0.0.10"
#define ORVA_SIM_VIDEO_CLOUD_ADDR "127.0.0.11"
#define ORVA_SIM_CONN_POLICY_ADDR "127.0.0.12"
#define ORVA_SIM_PICTURE_ADDR "127.0.0.13"              /* avatars and product pictures, HTTPS 443 */
#define ORVA_REG_CORE_CODE_DEFAULT "20417635"            /* client code sent with "UserReg" */

/* ---- platform protocol and connection roads ---- */

/* ---- device session and commands ---- */

/* ---- LAN search ---- */

/* ---- log-tail ---- */
#define ORVA_LOGTAIL_PORT 35102
/* Seconds a log-tail client has to answer the challenge. */
#define ORVA_LOGTAIL_ANSWER_SECONDS 3

#endif
