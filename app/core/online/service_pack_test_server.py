"""A local FTP server for the service-pack tests.

Usage: service_pack_test_server.py ROOT USER PASSWORD
Serves ROOT on 127.0.0.1 at a free port, which it prints as the first line of its output.
A file NAME beside which NAME.fail exists breaks off after its first 6000 bytes with a read
error, as a dropped connection would.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class FailingFile:
    def __init__(self, f):
        self._f = f
        self.name = f.name
        self.closed = False
        self._sent = 0

    def read(self, size=-1):
        if self._sent >= 6000:
            raise OSError(5, "simulated read error")
        data = self._f.read(min(size if size > 0 else 6000, 6000 - self._sent))
        self._sent += len(data)
        return data

    def seek(self, *args):
        return self._f.seek(*args)

    def close(self):
        self.closed = True
        self._f.close()


class FailingFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if "r" in mode and os.path.exists(filename + ".fail"):
            return FailingFile(f)
        return f


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = FailingFS
    handler.use_sendfile = False
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
