#!/usr/bin/env python3
"""An FTP server for the web tests (pyftpdlib): serves --root read-only to --user/--password
and to anonymous users; with --writable the named user may also store files (anonymous users
never may). Binds 127.0.0.1 on a free port and prints "PORT <n>" once it listens."""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--writable", action="store_true")
    args = parser.parse_args()

    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    root = os.path.abspath(args.root)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, root, perm="elradfmw" if args.writable else "elr")
    authorizer.add_anonymous(root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "Arvella test ftp"
    Handler.auth_failed_timeout = 0.1  # refuse a wrong login at once
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
