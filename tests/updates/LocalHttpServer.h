#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesmar::updates::test
{
// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the checker's
// tests. Each connection gets its own thread; one request per connection.
class LocalHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;   // without the query
        std::string query;  // after '?', as sent
        std::map<std::string, std::string> headers; // names in lower case
    };

    struct Reply
    {
        enum class Kind
        {
            complete,     // status line, headers, whole body, close
            neverAnswer,  // read the request, then send nothing until the client leaves
            cutBody       // announce the whole body, send half of it, close
        };

        Kind kind = Kind::complete;
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit LocalHttpServer (Handler handler);
    ~LocalHttpServer();

    int getPort() const noexcept { return port; }
    std::string urlFor (const std::string& path) const;

    std::vector<Request> getRequests() const;

    // Blocks until a neverAnswer connection has seen its client close, or until
    // timeoutMs have passed; true when the client closed.
    bool waitForClientToLeave (int timeoutMs);

    static Reply json (const std::string& body, int status = 200);
    static Reply redirect (const std::string& location);

private:
    void acceptLoop();
    void serve (int socket);
    void waitUntilClientLeaves (int socket);
    void noteClientLeft();

    Handler handler;
    int listenSocket = -1;
    int port = 0;
    int wakePipe[2] { -1, -1 }; // written once by the destructor to end every thread

    mutable std::mutex lock;
    std::condition_variable clientLeft;
    std::vector<Request> requests; // under lock
    int clientsLeft = 0;           // under lock
    std::vector<std::thread> connections; // under lock

    std::thread acceptor;
};
} // namespace tesmar::updates::test
