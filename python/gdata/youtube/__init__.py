"""The video site's data API: see gdata.youtube.service."""
