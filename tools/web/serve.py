#!/usr/bin/env python3
"""Serves a folder of the browser build on 127.0.0.1, as a web server with precompressed
files would: FILE.gz beside FILE is sent with Content-Encoding: gzip to a browser that takes
it. Every response must be checked before it is used again (no-cache, with an ETag that
answers "not modified"), so the service worker, not the HTTP cache, keeps the game offline.

    serve.py [--port N] [--root DIR] [--log FILE]
"""
import argparse
import http.server
import os
import sys

TYPES = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html; charset=utf-8',
         '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream',
         '.png': 'image/png', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8'}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'not found')
            return None
        body, encoding = path, None
        if 'gzip' in self.headers.get('Accept-Encoding', '') and os.path.isfile(path + '.gz'):
            body, encoding = path + '.gz', 'gzip'
        # A browser checking what it holds (its cache, the service worker's second look) gets
        # "not modified" rather than the file again.
        st = os.stat(body)
        tag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, '-gz' if encoding else '')
        if tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', tag)
            self.send_header('Cache-Control', 'no-cache')
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return None
        f = open(body, 'rb')
        self.send_response(200)
        self.send_header('ETag', tag)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return f

    def log_message(self, fmt, *args):
        if self.server.log:
            self.server.log.write('%s %s\n' % (self.log_date_time_string(), fmt % args))
            self.server.log.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, default=8765)
    ap.add_argument('--root', default='.')
    ap.add_argument('--log')
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.root, 'index.html')):
        sys.exit('serve.py: no index.html in %s: build the web preset first' % a.root)
    handler = lambda *args, **kw: Handler(*args, directory=a.root, **kw)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', a.port), handler)
    server.log = open(a.log, 'a') if a.log else None
    print('serving %s on http://127.0.0.1:%d/' % (os.path.abspath(a.root), server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
