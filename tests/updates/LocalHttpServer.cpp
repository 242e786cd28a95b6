/*
 * Serves one HTTP request per connection on a loopback port the kernel picks, so tests can point
 * client code at scripted replies. The constructor binds, reads back the port and starts the
 * accept thread. Each accepted socket gets its own thread running serve, which parses the request,
 * records it under lock, asks the handler for a Reply and then writes it, cuts it short or holds
 * the socket open. Every poll also watches the read end of the wake pipe; the destructor writes
 * one byte there, which nothing reads, so every thread sees it and returns. Clients that hang up
 * are counted for waitForClientToLeave.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace tesmar::updates::test
{
namespace
{
    // Loops because send may take only part of the buffer, and stops quietly when send fails or
    // returns 0. MSG_NOSIGNAL keeps a client that has gone from raising SIGPIPE.
    void sendAll (int socket, const std::string& data)
    {
        size_t sent = 0;

        while (sent < data.size())
        {
            const auto n = ::send (socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return;

            sent += static_cast<size_t> (n);
        }
    }

    std::string lower (std::string s)
    {
        // Casting through unsigned char keeps std::tolower defined for bytes above 127.
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        return s;
    }

    std::string trim (const std::string& s)
    {
        const auto first = s.find_first_not_of (" \t\r\n");
        const auto last = s.find_last_not_of (" \t\r\n");
        // Strips spaces, tabs, CR and LF at both ends, so "  text/html \r" gives "text/html"; an
        // all-blank string gives an empty one.
        return first == std::string::npos ? std::string() : s.substr (first, last - first + 1);
    }

    std::string reasonFor (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 302: return "Found";
            case 404: return "Not Found";
            // Any status not listed goes out with the reason phrase "Status"; clients read the
            // number.
            default:  return "Status";
        }
    }
} // namespace

LocalHttpServer::LocalHttpServer (Handler h)
    : handler (std::move (h))
{
    if (::pipe (wakePipe) != 0)
        throw std::runtime_error ("pipe failed");

    listenSocket = ::socket (AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt (listenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname below reads back which one it
    // chose.
    address.sin_port = 0;

    if (::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listenSocket, 16) != 0)
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    socklen_t length = sizeof (address);
    ::getsockname (listenSocket, reinterpret_cast<sockaddr*> (&address), &length);
    // Set before the acceptor starts, so getPort and urlFor give the real port from the first
    // call.
    port = ntohs (address.sin_port);

    acceptor = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // The byte is never read, so the pipe stays readable and every poll in every thread wakes on
    // it.
    const char wake = 'x';
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
    // The acceptor is joined before the connections are taken, so no thread can be added after the
    // swap.
    acceptor.join();

    std::vector<std::thread> toJoin;

    {
        const std::lock_guard<std::mutex> l (lock);
        // The threads are joined outside the lock, because connection threads take the same lock
        // to record requests and note leavers.
        toJoin.swap (connections);
    }

    for (auto& t : toJoin)
        t.join();

    ::close (listenSocket);
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
}

std::string LocalHttpServer::urlFor (const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string (port) + path;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> l (lock);
    return requests;
}

bool LocalHttpServer::waitForClientToLeave (int timeoutMs)
{
    std::unique_lock<std::mutex> l (lock);
    // clientsLeft only grows, so once any connection has noted a leaver, every later call returns
    // true at once.
    return clientLeft.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return clientsLeft > 0; });
}

LocalHttpServer::Reply LocalHttpServer::json (const std::string& body, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers = { { "Content-Type", "application/json" } };
    reply.body = body;
    return reply;
}

LocalHttpServer::Reply LocalHttpServer::redirect (const std::string& location)
{
    Reply reply;
    reply.status = 302;
    reply.headers = { { "Location", location } };
    return reply;
}

void LocalHttpServer::acceptLoop()
{
    for (;;)
    {
        pollfd fds[2] { { listenSocket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

        // A failed poll, such as one interrupted by a signal, is retried.
        if (::poll (fds, 2, -1) < 0)
            continue;

        // The wake pipe is checked before the listening socket, so shutdown wins over a pending
        // connection.
        if (fds[1].revents != 0)
            return;

        if ((fds[0].revents & POLLIN) != 0)
        {
            const int client = ::accept (listenSocket, nullptr, nullptr);

            if (client < 0)
                continue;

            const std::lock_guard<std::mutex> l (lock);
            // The thread is stored under lock so that the destructor can join it.
            connections.emplace_back ([this, client] { serve (client); });
        }
    }
}

void LocalHttpServer::serve (int socket)
{
    std::string received;
    char buffer[2048];

    // Bytes after the blank line, such as a body, are not read and not recorded.
    while (received.find ("\r\n\r\n") == std::string::npos)
    {
        pollfd fds[2] { { socket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        ::poll (fds, 2, -1);

        // On shutdown the socket closes without counting the client as having left.
        if (fds[1].revents != 0)
        {
            ::close (socket);
            return;
        }

        const auto n = ::recv (socket, buffer, sizeof (buffer), 0);

        if (n <= 0)
        {
            // A client cancelled under load may hang up before its request is
            // complete; it has left all the same.
            ::close (socket);
            noteClientLeft();
            return;
        }

        received.append (buffer, static_cast<size_t> (n));
    }

    Request request;
    // The request line "GET /v?x=1 HTTP/1.1" gives method GET, path /v and query x=1; without a
    // '?' the whole target is the path and the query is empty.
    const auto headEnd = received.find ("\r\n\r\n");
    const auto firstLineEnd = received.find ("\r\n");
    const auto requestLine = received.substr (0, firstLineEnd);
    const auto space1 = requestLine.find (' ');
    const auto space2 = requestLine.find (' ', space1 + 1);
    request.method = requestLine.substr (0, space1);
    const auto target = requestLine.substr (space1 + 1, space2 - space1 - 1);
    const auto question = target.find ('?');
    request.path = target.substr (0, question);
    request.query = question == std::string::npos ? std::string() : target.substr (question + 1);

    size_t lineStart = firstLineEnd + 2;

    // Each header line is split at its first colon, with the name lowered and the value trimmed; a
    // repeated name keeps its last value, and lines without a colon are skipped.
    while (lineStart < headEnd)
    {
        const auto lineEnd = received.find ("\r\n", lineStart);
        const auto line = received.substr (lineStart, lineEnd - lineStart);
        const auto colon = line.find (':');

        if (colon != std::string::npos)
            request.headers[lower (line.substr (0, colon))] = trim (line.substr (colon + 1));

        lineStart = lineEnd + 2;
    }

    {
        const std::lock_guard<std::mutex> l (lock);
        // Recorded before the handler runs, so getRequests also lists requests that are never
        // answered.
        requests.push_back (request);
    }

    // The handler runs on this connection's thread without the lock held.
    const auto reply = handler (request);

    if (reply.kind == Reply::Kind::neverAnswer)
    {
        waitUntilClientLeaves (socket);
        ::close (socket);
        return;
    }

    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonFor (reply.status) + "\r\n";

    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";

    // Content-Length counts the whole body even for cutBody, so the client sees the reply end
    // early; a 10-byte body announces 10 bytes and sends 5.
    head += "Content-Length: " + std::to_string (reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll (socket, head);

    if (reply.kind == Reply::Kind::cutBody)
        sendAll (socket, reply.body.substr (0, reply.body.size() / 2));
    else
        sendAll (socket, reply.body);

    ::shutdown (socket, SHUT_WR);
    ::close (socket);
}

// Reads and drops whatever the client sends until recv reports its close or an error, then counts
// the client as gone. A wake from the destructor returns without counting it.
void LocalHttpServer::waitUntilClientLeaves (int socket)
{
    char buffer[256];

    for (;;)
    {
        pollfd fds[2] { { socket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        ::poll (fds, 2, -1);

        if (fds[1].revents != 0)
            return;

        if (::recv (socket, buffer, sizeof (buffer), 0) <= 0)
            break;
    }

    noteClientLeft();
}

void LocalHttpServer::noteClientLeft()
{
    const std::lock_guard<std::mutex> l (lock);
    // Notifying under the lock wakes any waitForClientToLeave call, which then rechecks
    // clientsLeft.
    ++clientsLeft;
    clientLeft.notify_all();
}
} // namespace tesmar::updates::test
