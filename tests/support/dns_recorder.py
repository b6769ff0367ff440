#!/usr/bin/python3
"""A name server for the tests' own network namespace: it answers every question with REFUSED
and writes each name asked for, one a line, to the log named by its first argument. Run on
127.0.0.1:53 (UDP and TCP) where /etc/resolv.conf names 127.0.0.1, it shows every name that a
test looked up beyond /etc/hosts and libcurl's own handling of localhost names."""
import socket
import struct
import sys
import threading


def question_name(packet):
    """The first question's name of a DNS message, or None when it cannot be read."""
    labels, at = [], 12
    try:
        while True:
            length = packet[at]
            if length == 0:
                return ".".join(labels) or "."
            if length & 0xC0:
                return None
            labels.append(packet[at + 1:at + 1 + length].decode("ascii", "replace"))
            at += 1 + length
    except IndexError:
        return None


def refusal(packet):
    """The answer to a question: its header with QR set and RCODE REFUSED, the question kept."""
    if len(packet) < 12:
        return None
    ident, flags = struct.unpack("!HH", packet[:4])
    flags = 0x8000 | (flags & 0x7900) | 5
    return struct.pack("!HH", ident, flags) + packet[4:6] + b"\0\0\0\0\0\0" + packet[12:]


class Recorder:
    def __init__(self, log_path):
        self.log = open(log_path, "a", buffering=1)
        self.lock = threading.Lock()

    def note(self, packet):
        name = question_name(packet)
        with self.lock:
            self.log.write((name or "(unreadable question)") + "\n")

    def serve_udp(self, sock):
        while True:
            packet, peer = sock.recvfrom(4096)
            self.note(packet)
            answer = refusal(packet)
            if answer:
                sock.sendto(answer, peer)

    def serve_tcp(self, sock):
        while True:
            conn, _ = sock.accept()
            threading.Thread(target=self.answer_tcp, args=(conn,), daemon=True).start()

    def answer_tcp(self, conn):
        with conn:
            conn.settimeout(5)
            try:
                size = struct.unpack("!H", conn.recv(2))[0]
                packet = b""
                while len(packet) < size:
                    chunk = conn.recv(size - len(packet))
                    if not chunk:
                        return
                    packet += chunk
            except (OSError, struct.error):
                return
            self.note(packet)
            answer = refusal(packet)
            if answer:
                conn.sendall(struct.pack("!H", len(answer)) + answer)


def main():
    recorder = Recorder(sys.argv[1])
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 53))
    tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    tcp.bind(("127.0.0.1", 53))
    tcp.listen(16)
    threading.Thread(target=recorder.serve_tcp, args=(tcp,), daemon=True).start()
    print("ready", flush=True)
    recorder.serve_udp(udp)


if __name__ == "__main__":
    main()
