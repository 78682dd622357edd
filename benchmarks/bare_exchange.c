// The least that a client can do for one exchange with a worker: the sends, polls and reads of a
// step, on a frame that is ready made, with no check, no parsing and no allocation.

#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>

enum { HEADER_SIZE = 16, TIMEOUT_MS = 5000 };

static int send_all(int socket, const unsigned char* data, size_t size) {
    for (ssize_t sent; size > 0; data += sent, size -= sent) {
        if ((sent = send(socket, data, size, MSG_NOSIGNAL)) < 0) return -1;
    }
    return 0;
}

static int receive_all(int socket, unsigned char* buffer, size_t size) {
    for (ssize_t received; size > 0; buffer += received, size -= received) {
        struct pollfd watched = {socket, POLLIN | POLLHUP, 0};
        if (poll(&watched, 1, TIMEOUT_MS) <= 0) return -1;
        if ((received = recv(socket, buffer, size, 0)) <= 0) return -1;
    }
    return 0;
}

// Returns 0 when all `count` exchanges succeeded.
int bare_exchanges(int socket, const unsigned char* frame, size_t frame_size, int count) {
    unsigned char header[HEADER_SIZE];
    static unsigned char payload[1 << 16];
    while (count-- > 0) {
        if (send_all(socket, frame, HEADER_SIZE) != 0 ||
            send_all(socket, frame + HEADER_SIZE, frame_size - HEADER_SIZE) != 0 ||
            receive_all(socket, header, HEADER_SIZE) != 0 || header[7] != 0 ||
            receive_all(socket, payload, header[14] << 8 | header[15]) != 0) {
            return -1;
        }
    }
    return 0;
}
