#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** An HTTP server on 127.0.0.1 (the port the system gives) that answers each request with the
    next reply of its table, the last one repeated. One connection at a time. */
class LoopbackNewsServer
{
public:
    enum class Behaviour
    {
        answer,
        /** Sends no length and ends the body by closing. */
        answerWithoutLength,
        /** Announces more bytes than it sends, then closes. */
        cutShort,
        /** Reads the request and sends nothing until the server stops. */
        stallBeforeReply,
        /** Sends the status and headers, then nothing until the server stops. */
        stallInBody,
        /** Sends the whole reply one byte a second. */
        oneBytePerSecond,
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        Behaviour behaviour = Behaviour::answer;
        std::string extraHeaders = {};
    };

    struct Request
    {
        std::string method;
        std::string path;
        size_t bodyBytes = 0;
    };

    explicit LoopbackNewsServer (std::vector<Reply> repliesToSend)
        : replies (std::move (repliesToSend))
    {
        listener = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback (0);
        socklen_t length = sizeof (address);

        if (listener < 0 || bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || listen (listener, 8) != 0 || getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return;

        boundPort = ntohs (address.sin_port);
        worker = std::thread ([this]
                              { serve(); });
    }

    ~LoopbackNewsServer()
    {
        stopping = true;

        if (worker.joinable())
            worker.join();

        if (listener >= 0)
            close (listener);
    }

    int port() const { return boundPort; }
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string (boundPort) + "/"; }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (requestsMutex);
        return received;
    }

    /** A loopback port that nothing listens on. */
    static int closedPort()
    {
        const int s = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback (0);
        socklen_t length = sizeof (address);
        bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        getsockname (s, reinterpret_cast<sockaddr*> (&address), &length);
        close (s);
        return ntohs (address.sin_port);
    }

private:
    static sockaddr_in loopback (int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return address;
    }

    bool waitReadable (int fd) const
    {
        pollfd p{fd, POLLIN, 0};

        while (!stopping)
            if (poll (&p, 1, 20) > 0)
                return true;

        return false;
    }

    void serve()
    {
        size_t next = 0;

        while (waitReadable (listener))
        {
            const int connection = accept (listener, nullptr, nullptr);

            if (connection < 0)
                continue;

            const Reply& reply = replies[std::min (next++, replies.size() - 1)];

            if (readRequest (connection))
                answer (connection, reply);

            close (connection);
        }
    }

    /** Appends what the client sends next; false when it sends nothing more. */
    bool receiveMore (int connection, std::string& text) const
    {
        char buffer[4096];

        if (!waitReadable (connection))
            return false;

        const auto n = recv (connection, buffer, sizeof (buffer), 0);

        if (n <= 0)
            return false;

        text.append (buffer, (size_t) n);
        return true;
    }

    bool readRequest (int connection)
    {
        std::string text;
        size_t headerEnd = std::string::npos;

        while (headerEnd == std::string::npos)
        {
            if (!receiveMore (connection, text))
                return false;

            headerEnd = text.find ("\r\n\r\n");
        }

        Request request;
        const auto firstSpace = text.find (' ');
        request.method = text.substr (0, firstSpace);
        request.path = text.substr (firstSpace + 1, text.find (' ', firstSpace + 1) - firstSpace - 1);

        size_t contentLength = 0;
        std::string lower = text.substr (0, headerEnd);

        for (auto& c : lower)
            c = (char) std::tolower ((unsigned char) c);

        if (const auto at = lower.find ("\r\ncontent-length:"); at != std::string::npos)
            contentLength = std::stoul (lower.substr (at + 17));

        while (text.size() - (headerEnd + 4) < contentLength)
            if (!receiveMore (connection, text))
                return false;

        request.bodyBytes = text.size() - (headerEnd + 4);
        const std::lock_guard<std::mutex> lock (requestsMutex);
        received.push_back (request);
        return true;
    }

    void answer (int connection, const Reply& reply)
    {
        if (reply.behaviour == Behaviour::stallBeforeReply)
        {
            holdUntilStopped (connection);
            return;
        }

        const size_t announced = reply.body.size() + (reply.behaviour == Behaviour::cutShort ? 100 : 0);
        const auto length = reply.behaviour == Behaviour::answerWithoutLength ? std::string() : "Content-Length: " + std::to_string (announced) + "\r\n";
        std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " Reply\r\n" + length + "Connection: close\r\n" + reply.extraHeaders + "\r\n";
        if (reply.behaviour == Behaviour::oneBytePerSecond)
        {
            sendSlowly (connection, head + reply.body);
            return;
        }

        sendAll (connection, head);

        if (reply.behaviour == Behaviour::stallInBody)
        {
            holdUntilStopped (connection);
            return;
        }

        sendAll (connection, reply.body);
    }

    void holdUntilStopped (int connection) const
    {
        char buffer[256];

        // Reads whatever comes, so that a client that gives up and closes is seen.
        while (waitReadable (connection))
            if (recv (connection, buffer, sizeof (buffer), 0) <= 0)
                return;
    }

    /** One byte, then a second's wait, until all is sent, the client leaves or the server
        stops. */
    void sendSlowly (int connection, const std::string& bytes) const
    {
        for (const char byte : bytes)
        {
            if (send (connection, &byte, 1, MSG_NOSIGNAL) != 1)
                return;

            for (int waited = 0; waited < 1000; waited += 20)
            {
                if (stopping)
                    return;

                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        }
    }

    static void sendAll (int connection, const std::string& bytes)
    {
        size_t sent = 0;

        while (sent < bytes.size())
        {
            const auto n = send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return;

            sent += (size_t) n;
        }
    }

    std::vector<Reply> replies;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex requestsMutex;
    std::vector<Request> received;
    std::thread worker;
};
