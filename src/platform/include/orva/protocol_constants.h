/* Every constant that the client and the simulated world must agree on: ports, paths,
 * request ids, packet kinds, limits. Both sides include this header; nothing else is
 * shared between them except the generated protobuf field tables. Keys and credentials
 * are not constants: they are settings (orva/config.h). */
#ifndef ORVA_PROTOCOL_CONSTANTS_H
#define ORVA_PROTOCOL_CONSTANTS_H

/* ---- cloud account interface ---- */
#define ORVA_CLOUD_USER_PORT 8080 /* account (user/device) server, TLS */
#define ORVA_CLOUD_USER_PATH "/apiv3/user"
#define ORVA_CLOUD_VIDEO_PORT 8083 /* video-cloud server, TLS */
#define ORVA_CLOUD_VIDEO_PATH "/apiv3/video_cloud_service"
#define ORVA_QUERYA_PORT 443 /* name servers: plain HTTP, bare line feeds */
#define ORVA_QUERYA_PATH "/query"
#define ORVA_QUERYA_REQUEST_ID 1321
/* The simulated world's default map; the client's settings default to the same values. */
#define ORVA_DEFAULT_NAME_SERVERS "127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4"
#define ORVA_DEFAULT_VPOLICY_HOST "vpolicy.orvane.test" /* video policy -> video-cloud server */
#define ORVA_DEFAULT_CPOLICY_HOST "cpolicy.orvane.test" /* connection policy -> platform servers */
#define ORVA_DEFAULT_VCMS_HOST "vcms.orvane.test"       /* video CMS -> account server */
#define ORVA_SIM_ACCOUNT_ADDR "127.0.0.10"
#define ORVA_SIM_VIDEO_CLOUD_ADDR "127.0.0.11"
#define ORVA_SIM_CONN_POLICY_ADDR "127.0.0.12"
#define ORVA_SIM_PICTURE_ADDR "127.0.0.13"  /* avatars and product pictures, HTTPS 443 */
#define ORVA_SIM_LOCATION_ADDR "127.0.0.29" /* IP-location and reverse-geocoding services, HTTPS 443 */
#define ORVA_LOCATION_IP_PATH "/location/ip"
#define ORVA_LOCATION_GEO_PATH "/maps/api/geocode/json"
#define ORVA_REG_CORE_CODE_DEFAULT "20417635" /* client code sent with "UserReg" */

/* ---- platform protocol and connection roads ---- */
/* Length word: bits 31..29 packet kind, 28..0 total length including the word. */
#define ORVA_LENWORD_KIND_SHIFT 29
#define ORVA_LENWORD_LEN_MASK 0x1FFFFFFFu
#define ORVA_PKT_RPC 0
#define ORVA_PKT_AUDIO 1
#define ORVA_PKT_VIDEO 2
#define ORVA_PKT_EXTEND 3
#define ORVA_PKT_PICTURE 4
/* RPC message: the word and the encoded header, at most 1200 bytes; bodies at most 1000
 * bytes, 991 in clear when they are to be enciphered (padding adds 1 to 16 bytes). */
#define ORVA_RPC_MSG_MAX 1200
#define ORVA_RPC_HEADER_MAX 1196
#define ORVA_RPC_BODY_MAX 1000
#define ORVA_RPC_BODY_CLEAR_MAX 991
#define ORVA_RPC_CIPHER_BLOCK 16
#define ORVA_RPC_KEYTEXT_MAX 50
#define ORVA_RPC_PROTOCOL 2
#define ORVA_RPC_VERSION "0.0.8"
#define ORVA_RPC_REQUEST 1
#define ORVA_RPC_RESPONSE 2
/* Transaction id of every extend-data answer of a device; never used for a request. */
#define ORVA_TRANS_ID_EXTEND 65537u
/* Text limits of the protocol (characters, without the terminating zero). */
#define ORVA_DEVICE_ID_MAX 48
#define ORVA_USER_MAX 59
#define ORVA_IPV4_TEXT_MAX 15
#define ORVA_SECURITY_KEY_MAX 48
#define ORVA_DEVICE_VER_MAX 16
/* The device's notice that a connection is confirmed: a bare length word of 5 and ".". */
#define ORVA_NOTICE_BYTES "\x00\x00\x00\x05."
#define ORVA_NOTICE_LEN 5
/* Server kinds of a c2sGetServ answer. */
#define ORVA_SRV_NAT 1
#define ORVA_SRV_P2P 2
#define ORVA_SRV_RELAY 3
#define ORVA_SRV_PUSH 15
/* Auth types of the platform credentials. */
#define ORVA_AUTH_DEVICE 1
#define ORVA_AUTH_USER 2
/* NAT types found by the two-stage NAT test. */
#define ORVA_NAT_UNKNOWN (-1)
#define ORVA_NAT_NETWORK_NOT_AVAILABLE 0
#define ORVA_NAT_OPEN_IP 1
#define ORVA_NAT_FULL_CONE 2
#define ORVA_NAT_RESTRICTED_CONE 3
#define ORVA_NAT_RESTRICTED_PORT_CONE 4
#define ORVA_NAT_SYMMETRIC 5
#define ORVA_NAT_DYNAMIC_IP 6
#define ORVA_NAT_UDP_BLOCKED 7
/* The text of a NAT probe datagram. */
#define ORVA_NAT_CHECK_TEXT "NatCheckData"
/* Conn types (the road a connection took) and sock types. */
#define ORVA_CONN_P2P_LAN 0
#define ORVA_CONN_P2P_OUTSIDE 1
#define ORVA_CONN_RELAY 2
#define ORVA_CONN_UPNP 3
#define ORVA_CONN_LAN 4
#define ORVA_CONN_TCP_OUTSIDE 5
#define ORVA_SOCK_TCP 1
#define ORVA_SOCK_RUDP 2
/* First ports of the server port lists (the connection-policy list starts at 20). */
#define ORVA_PORT_CONNPOLICY_BASE 20
#define ORVA_PORT_VIDEOPOLICY_BASE 1210
#define ORVA_PORT_RELAY_BASE 80
#define ORVA_PORT_P2P_BASE 1055
#define ORVA_PORT_NAT_DEFAULT 53
/* The simulated world's platform servers (the connection policy hands them out). The two
 * policy servers listen on every port of their lists, as the platform's own do. */
#define ORVA_SIM_CPOLICY_EP "127.0.0.12:20,21,53,80,81,82,83,85,86,87"
#define ORVA_SIM_NAT_EP "127.0.0.14:53"    /* UDP test and TCP report */
#define ORVA_SIM_NAT2_EP "127.0.0.15:1054" /* second NAT server */
#define ORVA_SIM_NAT_PORT2 "1053"          /* second port of the NAT server's IP */
#define ORVA_SIM_RELAY_EP "127.0.0.16:80"
#define ORVA_SIM_P2P_EP "127.0.0.17:1055"
#define ORVA_SIM_MS_EP "127.0.0.18:7100" /* media server */
#define ORVA_SIM_PUSH_EP "127.0.0.19:5500"
/* The video-policy server answers GetMsInfo and the push-server lookup at the video-policy host. */
#define ORVA_SIM_VPOLICY_EP "127.0.0.11:1210,123,143,275,995,110,443"

/* ---- device session and commands ---- */
#define ORVA_SESSION_MAX_PACKET 262160          /* largest packet of a device session, word included */
#define ORVA_AV_HEADER_SIZE 24                  /* AV header of media packets, word included */
#define ORVA_AV_TALK_DATATYPE 1                 /* data type of talkback audio */
#define ORVA_AV_EXTEND_MARK 4                   /* data type, codec and key byte of extend data */
#define ORVA_EXTEND_TRANS_ID 65537              /* trans id of a device's answer to extend data */
#define ORVA_FLOW_ACK_EVERY 20                  /* media packets per flow-control ack */
#define ORVA_FLOW_ACK_BYTES "\x00\x00\x00\x05." /* the ack: kind 0, length 5, "." */
#define ORVA_METHOD_HEARTBEAT "DevEucHb"
#define ORVA_METHOD_BYEBYE "ByeBye"
#define ORVA_METHOD_P2PCONN "P2pConn"
/* Codec ids, one space for the whole system. */
#define ORVA_CODEC_H264 1
#define ORVA_CODEC_MJPEG 3
#define ORVA_CODEC_G711A 101
#define ORVA_CODEC_G711U 103
#define ORVA_CODEC_PCM 104
#define ORVA_CODEC_ADPCM 105
#define ORVA_CODEC_G726_16 108
#define ORVA_CODEC_G726_24 109
#define ORVA_CODEC_G726_32 110
#define ORVA_CODEC_G726_40 111
#define ORVA_CODEC_AAC 112
/* Limits of the device command messages. */
#define ORVA_SETCHAN_MAX_CHANS 33

/* ---- LAN search ---- */
#define ORVA_LANSEARCH_PORT 54102 /* broadcast port the client searches on */
#define ORVA_LANSEARCH_MCAST_GROUP "234.5.6.7"
#define ORVA_LANSEARCH_MCAST_PORT 14102
#define ORVA_LANSEARCH_RECV_MAX 399 /* largest datagram a search side takes */
#define ORVA_DEVTYPE_ANY 0
#define ORVA_DEVTYPE_CAMERA 1
#define ORVA_DEVTYPE_NVR 100

/* ---- log-tail ---- */
#define ORVA_LOGTAIL_PORT 35102
/* Seconds a log-tail client has to answer the challenge. */
#define ORVA_LOGTAIL_ANSWER_SECONDS 3

/* ---- cloud recordings in an object store ---- */
#define ORVA_CLOUDREC_PORT 443
#define ORVA_CLOUDREC_SITE_AWS 3 /* store kinds the reader serves */
#define ORVA_CLOUDREC_SITE_OSS 5
#define ORVA_SIM_OBJSTORE_ADDR "127.0.0.20" /* the simulated object store, HTTPS 443 */
/* Every object opens with this 16-byte marker: 8 zero bytes, then "orvaneav". */
#define ORVA_CLOUDREC_MARKER "\0\0\0\0\0\0\0\0orvaneav"
#define ORVA_CLOUDREC_MARKER_LEN 16
#define ORVA_CLOUDREC_TRAILER 2048       /* last bytes of an object outside the records */
#define ORVA_CLOUDREC_OBJECT_MAX 5242880 /* largest object */
#define ORVA_CLOUDREC_NUMBER_DIGITS 8    /* an object name ends in its 8-digit number */
/* Record: u32 total length L (itself included), u8 type, u32 timestamp ms, u8 flag
 * (0 plain, 1 enciphered), u32 N (ciphertext bytes at the payload's start), then L-14
 * bytes of payload; all little-endian. */
#define ORVA_CLOUDREC_RECORD_HEAD 14

#endif
