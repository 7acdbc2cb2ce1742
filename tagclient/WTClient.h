/* WTClient: tag client library. Reads and writes a line controller's tags (Modbus TCP holding
 * registers) through eleven calls shaped like the classic OPC client calls, plus WTLastError and
 * WTLastErrorCode.
 *
 * Every call is safe from any thread and with any handle: a bad handle or a lost controller is
 * an error result, never a crash or a wait longer than the library's timeouts (about a second).
 * WTLastError gives the text of the last call made on the calling thread ("" after a success). */
#ifndef WTCLIENT_H
#define WTCLIENT_H

#include <stdint.h>

/* The library is built with hidden symbols: only these calls are exported. */
#define WTCLIENT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the calls that return a status. */
#define WT_OK 0
#define WT_ERROR_ARGUMENT (-1)   /* unknown handle, null pointer, bad size */
#define WT_ERROR_NAME (-2)       /* item name not in the tag map */
#define WT_ERROR_VALUE (-3)      /* value is not a 16-bit integer */
#define WT_ERROR_LINK (-4)       /* controller unreachable, silent or gone */
#define WT_ERROR_CONTROLLER (-5) /* controller answered with a Modbus exception */

/* Quality codes, as OPC gives them. */
#define WT_QUALITY_BAD 0x00
#define WT_QUALITY_GOOD 0xC0

#define WT_VALUE_TEXT_SIZE 256

/* What a WTValue holds. */
enum {
    WT_VALUE_EMPTY = 0,
    WT_VALUE_INTEGER = 1, /* text holds a decimal integer */
    WT_VALUE_TEXT = 2
};

/* The value of a tag: stands in for an OLE variant; reads and writes carry it as text. */
typedef struct WTValue {
    int kind;                      /* WT_VALUE_* */
    char text[WT_VALUE_TEXT_SIZE]; /* zero-terminated, at most 255 characters */
} WTValue;

/* A time stamp in 100-nanosecond ticks since 1601-01-01 00:00 UTC (a Windows FILETIME). */
typedef uint64_t WTFileTime;

/* Connects to the controller `server` ("host:port[/unit]"; see README.md). `machine` is used as
 * the host when `server` names none; `buffering` is accepted and ignored.
 * Returns the connection handle (> 0), or -1. */
WTCLIENT_API int ConnectOPC(const char* machine, const char* server, int buffering);

/* Adds a group to a connection. `updateRate` and `deadBand` may be null; they are left as given
 * (reads are synchronous). Returns the group handle (> 0), or -1. */
WTCLIENT_API int AddOPCGroup(int connection, const char* name, int* updateRate, float* deadBand);

/* The number of names in the connection's tag map, or -1 for an unknown connection. */
WTCLIENT_API int NumberOfOPCItems(int connection);

/* Copies the map's name number `index` (from 0), UTF-8, into `buffer`, cut to at most `size` - 1
 * bytes (never inside a character) and zero-terminated. Returns WT_OK or a negative WT_ERROR_*; on
 * an error the buffer is "". */
WTCLIENT_API int GetOPCItemName(int connection, int index, char* buffer, int size);

/* Adds the item `itemName` (UTF-8: a map name, NAME[i] or HR<n>) to a group. No controller traffic.
 * Returns the item handle (> 0), or -1. */
WTCLIENT_API int AddOPCItem(int connection, int group, const char* itemName);

/* Reads an item's register from the controller: `value` gets its decimal text (kind integer),
 * `timeStamp` the time of the read, `quality` WT_QUALITY_GOOD. On an error `value` is empty and
 * `quality` WT_QUALITY_BAD. `timeStamp` and `quality` may be null. Returns WT_OK or WT_ERROR_*. */
WTCLIENT_API int ReadOPCItem(int connection, int group, int item, WTValue* value, WTFileTime* timeStamp, int* quality);

/* Converts a time stamp to an OLE date (days since 1899-12-30; before that day the fraction is
 * the time of day, as OLE dates are). Returns WT_OK, or WT_ERROR_ARGUMENT when `date` is null. */
WTCLIENT_API int ConvertFileTimeToVBDate(WTFileTime fileTime, double* date);

/* Writes a value to an item's register. The value's text must be an integer from -32768 to 65535
 * (negatives are stored as 16-bit two's complement). `reserved` is ignored (0).
 * Returns WT_OK or WT_ERROR_*. */
WTCLIENT_API int WriteOPCItem(int connection, int group, int item, const WTValue* value, int reserved);

/* Remove an item, a group (with its items), a connection (with its groups). No controller traffic.
 * Return WT_OK or WT_ERROR_ARGUMENT. */
WTCLIENT_API int RemoveOPCItem(int connection, int group, int item);
WTCLIENT_API int RemoveOPCGroup(int connection, int group);
WTCLIENT_API int DisconnectOPC(int connection);

/* Copies the calling thread's last error text, UTF-8, into `buffer` (cut to at most `size` - 1
 * bytes, never inside a character, zero-terminated). Returns the text's full length; 0 when the
 * last call succeeded. */
WTCLIENT_API int WTLastError(char* buffer, int size);

/* The calling thread's last failure as a code: WT_OK after a success, else its WT_ERROR_*. When
 * `systemError` is not null it receives the system's errno (or libmodbus's error number) behind a
 * WT_ERROR_LINK or WT_ERROR_CONTROLLER failure, 0 otherwise; callers word the failure in their own
 * language from these. */
WTCLIENT_API int WTLastErrorCode(int* systemError);

#ifdef __cplusplus
}
#endif

#endif /* WTCLIENT_H */
