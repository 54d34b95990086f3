"""A small data-API client for Bramblenest's search scripts: fetches Atom feeds of a video site over HTTP.

Standard library only. See gdata.youtube.service for the entry points.
"""
