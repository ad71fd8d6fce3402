// LAN search: the client's search by broadcast and multicast, the responders a camera or
// recorder runs, the app-search announcement and server, the single-device search.
//
// Requests go by broadcast to 255.255.255.255 on the caller's port and by multicast to
// the group 234.5.6.7 on port 14102; devices answer by unicast. Cameras answer
// "SearchDevice", recorders "SearchNVR".
#pragma once

#include <stdint.h>

#include "lansearch.pb.h"
#include "conn/rpc.h"

// One device found: the answer's fields (ip replaced by the address the answer came
// from), then the next node. Nodes are allocated with malloc.
struct orva_localsearch_data : SearchDevice_RpcResponse {
  orva_localsearch_data *next;
};

// What a search did with the answers it decoded (both threads together).
struct orva_localsearch_counts {
  int32_t answers;   // answers of a wanted device type that decoded
  int32_t repeated;  // answers of a device kept already (its first answer wins): dropped
  int32_t over;      // answers of further devices beyond the search's bound: dropped
};

// Parameters of one search (read by both search threads).
struct orva_localsearch_arg {
  int32_t port;          // broadcast destination port
  int32_t encrypt_flag;  // of every request
  int32_t timeout;       // microseconds: the whole collection budget of each thread
  int32_t device_type;   // 0 cameras and recorders, 1 cameras, 100 recorders
};

// Searches cameras and recorders; the list (no device twice), or NULL.
orva_localsearch_data *OrvaLocalSearch(int port, int encrypt_flag, int timeout_us);
orva_localsearch_data *orvaeuclocalsearch(int port, int encrypt_flag, int timeout_us);
// The same for one device type (0, 1 or 100).
orva_localsearch_data *OrvaLocalSearch_v2(int device_type, int port, int encrypt_flag, int timeout_us);
orva_localsearch_data *orvaeuclocalsearch_v2(int device_type, int port, int encrypt_flag, int timeout_us);
// The search of orvaeuclocalsearch_v2 that also tells what it did with the answers (counts
// may be NULL). A search keeps at most the setting "lansearch.max_devices" devices.
orva_localsearch_data *orva_localsearch_counted(int device_type, int port, int encrypt_flag, int timeout_us,
                                                orva_localsearch_counts *counts);
// Search threads (argument orva_localsearch_arg*, result the thread's list: one node per
// device id, in order of arrival, at most the search's bound).
void *local_broad_search(void *arg);
void *local_multicast_search(void *arg);
// Appends the multicast list to the broadcast list and keeps the first node of every
// device id, at most the search's bound of them (a hashed pass, whatever the lengths).
orva_localsearch_data *orva_localsearch_merge(orva_localsearch_data *bcast, orva_localsearch_data *mcast);
// What every search does with one received datagram (in->len bytes, at most
// ORVA_LANSEARCH_RECV_MAX): true when it is an answer of a wanted device type (0, 1 or
// 100), decoded into rec with ip replaced by src_ip, the address it came from.
bool orva_localsearch_decode_answer(const orva_rpc_msgbuf *in, int device_type, uint32_t src_ip,
                                    SearchDevice_RpcResponse *rec);
// What a responder does with one received datagram: true when it is a request of method
// ("SearchDevice" or "SearchNVR") without an error code, decoded into req.
bool orva_localsearch_decode_request(const orva_rpc_msgbuf *in, const char *method, SearchDevice_RpcRequest *req);
// What the app-search server does with one received datagram: true when it is a
// "SearchApp" request, decoded into req.
bool orva_searchapp_decode(const orva_rpc_msgbuf *in, SearchApp_RpcRequest *req);
// Releases a whole list.
void orva_localsearch_free(orva_localsearch_data *list);

// Single-device search: 0 with the answer in out, -1 when it did not answer in time.
int OrvaLocalSearchSpecialDevice(int device_type, const char *device_id, int port, int encrypt_flag, int timeout_us,
                                 SearchDevice_RpcResponse *out);
int orvaeuclocalsearchspecialdevice(int device_type, const char *device_id, int port, int encrypt_flag, int timeout_us,
                                    SearchDevice_RpcResponse *out);

// Responders of a camera ("SearchDevice") and of a recorder ("SearchNVR"): answer every
// search that names no device or this one, from the answer record, on the broadcast port
// and on the multicast group. True when running (also when it already ran). Each side's
// state is zeroed once per process by its init (the start calls it).
void orvaipclocalsearchinit(void);
void orvanvrlocalsearchinit(void);
bool orvaipclocalsearchstart(const SearchDevice_RpcResponse *answer, uint16_t port, int encrypt_flag);
void orvaipclocalsearchstop(void);
bool orvanvrlocalsearchstart(const SearchDevice_RpcResponse *answer, uint16_t port, int encrypt_flag);
void orvanvrlocalsearchstop(void);

// A device announcing itself to one user's client: two broadcasts 500 ms apart. True when
// the first went out.
bool orvaipclocalsearchapp(uint16_t port, const char *device_id, const char *check, int encrypt_flag);

// Wi-Fi settings to a device by broadcast ("SetWifiAp" with the values of the device
// command): 0 when a device answered within the time-out, -1 otherwise. The exported
// entry first refuses a missing text with 3000. The password goes to the whole LAN: the
// devices expect it so.
int orvaeuclocalsetwifiap(uint16_t port, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                          const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                          const char *auth_key, uint32_t enc_type, int encrypt_flag, int timeout_us);
int OrvaEucLocalSetWifiAp(uint16_t port, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                          const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                          const char *auth_key, uint32_t enc_type, int encrypt_flag, int timeout_us);

// App-search server of the client: every announcement whose check text equals the user id
// reaches the callback (the record is valid during the call only).
typedef void (*orva_searchapp_callback)(const SearchApp_RpcRequest *request);
void OrvaEucSrvLoaclSearchInit(void);
void orvaeuclocalsearchinit(void);
bool OrvaEucSrvLoaclSearchStart(orva_searchapp_callback cb, uint16_t port, const char *user_id, uint32_t value);
bool orvaeuclocalsearchstart(orva_searchapp_callback cb, uint16_t port, const char *user_id, uint32_t value);
void OrvaEucSrvLoaclSearchStop(void);
void orvaeuclocalsearchstop(void);
