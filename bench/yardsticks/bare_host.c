/* The yardstick of a native-messaging host start: the least a host can do. It
 * reads one frame (a native-order 32-bit length, then the payload), answers
 * one fixed frame holding the same bytes korvu-zrb answers to KORVU_PING, and
 * exits. */
#include <stdint.h>
#include <string.h>
#include <unistd.h>

static const char kReply[] =
    "{\"apiVersion\":1,\"id\":\"1\",\"success\":true,\"transport\":\"nativeMessaging\","
    "\"type\":\"KORVU_READY\"}";

static int read_fully(void* buffer, size_t size) {
    char* at = buffer;
    while (size > 0) {
        ssize_t count = read(STDIN_FILENO, at, size);
        if (count <= 0) return -1;
        at += count;
        size -= (size_t)count;
    }
    return 0;
}

int main(void) {
    uint32_t length = 0;
    if (read_fully(&length, sizeof length) != 0) return 0;
    char payload[4096];
    while (length > 0) {
        size_t part = length < sizeof payload ? length : sizeof payload;
        if (read_fully(payload, part) != 0) return 0;
        length -= (uint32_t)part;
    }
    char frame[4 + sizeof kReply];
    uint32_t reply_length = (uint32_t)(sizeof kReply - 1);
    memcpy(frame, &reply_length, 4);
    memcpy(frame + 4, kReply, sizeof kReply - 1);
    return write(STDOUT_FILENO, frame, 4 + sizeof kReply - 1) == (ssize_t)(4 + sizeof kReply - 1)
               ? 0
               : 1;
}
